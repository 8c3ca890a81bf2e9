#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class DragHost;
class ViewEditor;
struct ViewModel;

// A toolbar icon (imgCmd, index 0..8) or the trash can (imgHlp, index -1):
// 40 x 40 (the trash 32 x 32) pixels with a drawn pictogram. A press on a
// toolbar icon starts its drag at once; the drag ends over the same icon as
// its click.
class PageIconWidget : public QWidget {
public:
    PageIconWidget(int index, ViewEditor& editor, DragHost& drag, QWidget* parent = nullptr);
    int Index() const { return index_; }
    void SetLit(bool lit);

    static void PaintPictogram(QPainter& p, int index, const QRect& r, bool enabled);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int index_;
    ViewEditor& editor_;
    DragHost& drag_;
    bool lit_ = false;
};

// The target strip of the context panel (fraOverview): three thumbnails of
// the views at a time with the selection frame, under the zone list.
class StripFrame : public QFrame {
public:
    StripFrame(ViewEditor& editor, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    ViewEditor& editor_;
};

// The context panel (sspContext) of the chosen element.
class ContextPanelWidget : public QFrame {
public:
    ContextPanelWidget(ViewEditor& editor, QWidget* parent = nullptr);
    void Sync();
    void SetCaptions();

    QLabel* Action() const { return lblAction_; }
    QListWidget* ZoneList() const { return lstZonename_; }
    StripFrame* Strip() const { return fraOverview_; }
    QPushButton* Scroll(int i) const { return cmdScroll_[i]; }
    QPushButton* EditView() const { return cmdEditView_; }
    QPushButton* SetMainView() const { return cmdSetMainView_; }
    QPushButton* RenameView() const { return cmdRenameView_; }

private:
    ViewEditor& editor_;
    QLabel* lblAction_;
    StripFrame* fraOverview_;
    QListWidget* lstZonename_;
    QPushButton* cmdScroll_[2];
    QPushButton* cmdEditView_;
    QPushButton* cmdSetMainView_;
    QPushButton* cmdRenameView_;
    int generation_ = -1;
    bool syncing_ = false;
};
