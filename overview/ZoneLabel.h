#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>

// The overview's small labels (tile names and values, plate values, the
// deviation bar, row captions, colour strips): a caption drawn in one font
// and colour on a filled background. Each setter stores and repaints only
// when the value changes, so a refresh pass that finds nothing new paints
// nothing. Colours are 0x00BBGGRR as the station keeps them.
class ZoneLabel : public QWidget {
    Q_OBJECT
public:
    explicit ZoneLabel(QWidget* parent = nullptr);

    const QString& caption() const { return caption_; }
    void setCaption(const QString& text);
    uint32_t foreColor() const { return fore_; }
    void setForeColor(uint32_t colour);
    uint32_t backColor() const { return back_; }
    void setBackColor(uint32_t colour);
    bool bold() const { return font_.bold(); }
    void setBold(bool on);
    double fontSize() const { return font_.pointSizeF(); }
    void setFontSize(double points);
    void setTextFont(const QFont& font);
    const QFont& textFont() const { return font_; }

    void setBorder(bool single) { border_ = single; update(); }
    // Without a fill the container shows through (row captions).
    void setTransparent(bool on) { transparent_ = on; update(); }
    void setAlignment(Qt::Alignment a) { align_ = a; update(); }
    // Left aligned captions that do not fit are cut, not elided.
    void setClipText(bool on) { clip_ = on; }

signals:
    // Released over the label with the left button (a touch).
    void clicked();
    // The left button went down on the label.
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    uint32_t fore_ = 0;
    uint32_t back_ = 0;
    QFont font_;
    Qt::Alignment align_ = Qt::AlignCenter;
    bool border_ = false;
    bool transparent_ = false;
    bool clip_ = false;
    bool pressed_ = false;
};
