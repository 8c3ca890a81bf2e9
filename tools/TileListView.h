#pragma once

#include "tools/TileList.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <vector>

class QMimeData;

// Shows a TileList as tiles grouped under their group captions, and turns
// touches, drags and drops on it into the list's events. A drag carries the
// dragged entry's key in the list's own drag data (TileList::DragData).
class TileListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    TileListView(TileList& list, int iconSize, QWidget* parent = nullptr);

    TileList& List() { return list_; }
    void SetTileWidth(int width);

    // The key of the tile at a point of the viewport; empty on free space.
    QString KeyAt(const QPoint& viewportPoint) const;
    // Where the tile of the key lies in the viewport (empty when none).
    QRect TileRect(const QString& key) const;

    // The effects a drag from this list may have (0: no drag), and whether a
    // drag over it is taken (0: refused).
    std::function<int()> allowedEffects;
    std::function<int()> dragOverEffect;

    // The icon of a number, drawn at the view's icon size.
    static QPixmap Icon(int number, int size, bool contents);

signals:
    void itemClicked(const QString& key);
    void itemDoubleClicked(const QString& key);
    void pressed(const QString& key);  // any mouse button, over an entry or not
    void dropped(const QMimeData* data, const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Placed {
        int entry = -1;  // -1: a group caption
        QString caption;
        QRect rect;      // content coordinates
    };
    void relayout();
    int tileHeight() const;
    bool takesDrag(const QMimeData* data) const;

    TileList& list_;
    int iconSize_;
    int tileWidth_ = 220;
    std::vector<Placed> placed_;
    int contentHeight_ = 0;
    QPoint pressPos_;
    QString pressKey_;
    bool contents_ = false;
};
