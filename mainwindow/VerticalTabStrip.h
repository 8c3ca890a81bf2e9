#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

// A strip of tabs stacked from top to bottom, as the main window's tab
// strip (pictures, beside the page on its right) and the help pages' strip
// (captions written upwards, beside the page on its left) have them.
// Setting the tab, by a touch or by code, raises tabClicked at once with
// the tab that was left, also when it happens inside a tabClicked handler.
class VerticalTabStrip : public QWidget {
    Q_OBJECT
public:
    enum class Side { PageLeft, PageRight };

    VerticalTabStrip(int count, Side pageSide, QWidget* parent);

    int Tabs() const { return static_cast<int>(tabs_.size()); }
    int Tab() const { return current_; }
    // Selects the tab; raises tabClicked(previous) when it changes.
    void SetTab(int tab);

    QString Caption(int tab) const;
    void SetCaption(int tab, const QString& caption);
    void SetPicture(int tab, const QPixmap& picture, const QPixmap& disabled = {});
    // The width of the tabs across the strip (SSTab.TabHeight).
    int TabHeight() const { return width(); }
    // Tabs of a fixed length from the top (0: the strip's height shared out).
    void SetTabLength(int pixels);

signals:
    void tabClicked(int previousTab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect tabRect(int tab) const;

    struct TabData {
        QString caption;
        QPixmap picture;
        QPixmap disabled;
    };
    std::vector<TabData> tabs_;
    Side side_;
    int current_ = 0;
    int tabLength_ = 0;
};
