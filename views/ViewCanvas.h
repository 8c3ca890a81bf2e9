#pragma once

#include <QPoint>
#include <QWidget>

#include <vector>

#include "views/ViewModel.h"

class ViewEditor;

// Where the pointer goes while something is dragged: the page follows it
// over its controls and delivers the drop (the editor's own drag, not the
// system's drag and drop).
class DragHost {
public:
    virtual ~DragHost() = default;
    virtual void DragMove(const QPoint& globalPos) = 0;
    virtual void DragDrop(const QPoint& globalPos) = 0;
};

// The canvas (picZiroDidirov): one widget that paints the view's bitmap and
// its elements, and over them the inverting focus frame and the alignment
// line. Pointer events become the editor's element and canvas handlers.
class ViewCanvas : public QWidget {
public:
    ViewCanvas(ViewEditor& editor, DragHost& drag, QWidget* parent = nullptr);

    // The element or title under a canvas point, front first (value labels,
    // then their titles, then touch areas). Titles come back as kind None
    // with a positive index.
    struct Hit {
        ElementRef element;
        int title = 0;
    };
    Hit HitTest(QPointF p) const;

    // Paints the canvas into a painter at 0, 0: what lies in clip (all of it
    // for an empty clip), with or without the focus frame and the line.
    static void Render(QPainter& painter, const ViewModel& m, bool decorations = true, const QRectF& clip = {});

    // Schedules painting of what changed since the last call: the places,
    // old and new, of the elements, frame and line that changed.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QPointF twipsIn(const ElementRef& e, QPointF p) const;
    void updateCursor(const Hit& hit);

    // What the canvas last showed, to tell what must be painted again.
    struct Shown {
        QRectF rect;
        quint64 look = 0;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shownElements() const;

    ViewEditor& editor_;
    const ViewModel& m_;
    DragHost& drag_;
    std::vector<Shown> shown_;
    qint64 shownPicture_ = -1;
    Hit pressed_;
    bool pressedCanvas_ = false;
    bool afterDouble_ = false;
};

// The overview (picOverview): the thumbnails of all views, with the focus
// frame while a thumbnail is chosen.
class OverviewPicture : public QWidget {
public:
    OverviewPicture(ViewEditor& editor, DragHost& drag, QWidget* parent = nullptr);
    int HitTest(QPointF p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    ViewEditor& editor_;
    const ViewModel& m_;
    DragHost& drag_;
    int pressed_ = 0;
};

// Draws the inverting frame of the chosen element.
void PaintFocusFrame(QPainter& painter, const QRectF& frame);
