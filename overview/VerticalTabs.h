#pragma once

#include <QStringList>
#include <QWidget>

// A tab strip with its tabs one above the other (the overview's tab strip
// and the total view's value selectors). Like the station's tab control it
// reports every change of the shown tab, by the operator or by code, with
// the tab that was left. Narrow strips write their captions upwards.
class VerticalTabs : public QWidget {
    Q_OBJECT
public:
    explicit VerticalTabs(int count, bool rotated, QWidget* parent = nullptr);

    int count() const { return int(captions_.size()); }
    int current() const { return current_; }
    // Changing the tab emits tabChanged(previous) at once.
    void setCurrent(int tab);
    QString caption(int tab) const { return captions_.value(tab); }
    void setCaption(int tab, const QString& text);

signals:
    void tabChanged(int previous);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect tabRect(int tab) const;

    QStringList captions_;
    int current_ = 0;
    bool rotated_;
};
