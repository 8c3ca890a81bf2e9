/*
 * Draws a TileList as tiles in a vertically scrolling viewport and turns mouse and drag events
 * into the view's signals. relayout computes rectangles in content coordinates into placed_: each
 * group caption is followed by that group's tiles, and entries of no listed group come last. It
 * reruns on every changed signal of the list, on resize and on a tile width change. Painting, hit
 * tests and TileRect shift these rectangles by the scroll bar's value. The allowedEffects and
 * dragOverEffect callbacks decide drag behaviour, and the payload comes from TileList::DragData.
 */
#include "tools/TileListView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

constexpr int kGroupHeight = 24;
constexpr int kGap = 4;

}  // namespace

TileListView::TileListView(TileList& list, int iconSize, QWidget* parent)
    : QAbstractScrollArea(parent), list_(list), iconSize_(iconSize) {
    setObjectName(list.Name());
    // Only the list named lvwToolData uses the icon set for a tool's files; every other list gets
    // drive and tool icons.
    contents_ = list.Name() == QLatin1String("lvwToolData");
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Every change of the list rebuilds the layout before repainting, because the entry indexes
    // kept in placed_ may no longer match.
    connect(&list_, &TileList::changed, this, [this] {
        relayout();
        viewport()->update();
    });
    // Scrolling only changes the painter's offset, so a repaint is enough and the layout stays.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void TileListView::SetTileWidth(int width) {
    tileWidth_ = width;
    relayout();
}

int TileListView::tileHeight() const {
    // One title line plus TileLines sub-item lines. Example with a 13-pixel font, 1 sub-item line
    // and 32-pixel icons: the text needs 2*13+6 = 32, and max(32+8, 32) gives 40.
    const int lines = 1 + std::max(0, list_.TileLines());
    const int textHeight = lines * fontMetrics().height() + 6;
    return std::max(iconSize_ + 8, textHeight);
}

void TileListView::relayout() {
    placed_.clear();
    // The width is at least one tile plus both margins, so columns never drops below 1 in a narrow
    // viewport. Example: viewport 700, tile 220, gap 4 gives (700-4)/224 = 3 columns.
    const int width = std::max(viewport()->width(), tileWidth_ + 2 * kGap);
    const int columns = std::max(1, (width - kGap) / (tileWidth_ + kGap));
    const int th = tileHeight();
    int y = kGap;
    // shown marks entries that are already placed, so an entry appears only under the first listed
    // group that matches it, and the final pass takes only the rest.
    std::vector<bool> shown(size_t(list_.Count()), false);
    // A null group takes every entry not yet placed. Tiles fill rows left to right, and a partly
    // filled last row still advances y so the next caption starts below it.
    auto placeTiles = [&](const QString* group) {
        int column = 0;
        bool any = false;
        for (int i = 0; i < list_.Count(); ++i) {
            if (shown[size_t(i)] || (group && list_.At(i).group != *group))
                continue;
            shown[size_t(i)] = true;
            any = true;
            placed_.push_back({i, QString(), QRect(kGap + column * (tileWidth_ + kGap), y, tileWidth_, th)});
            if (++column == columns) {
                column = 0;
                y += th + kGap;
            }
        }
        if (any && column != 0)
            y += th + kGap;
    };
    for (const TileGroup& g : list_.Groups()) {
        // A caption row is placed even for a group that has no entries.
        placed_.push_back({-1, g.caption, QRect(kGap, y, width - 2 * kGap, kGroupHeight)});
        y += kGroupHeight + kGap;
        placeTiles(&g.key);
    }
    placeTiles(nullptr);  // entries of no listed group
    contentHeight_ = y;
    // The scroll range is the content height beyond one viewport, and 0 when everything fits.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

QString TileListView::KeyAt(const QPoint& p) const {
    // Adds the scroll offset to turn a viewport point into content coordinates.
    const QPoint c = p + QPoint(0, verticalScrollBar()->value());
    // No relayout runs while the list's drawing is suspended, so placed_ can hold indexes past the
    // end; the bound check skips them.
    for (const Placed& pl : placed_)
        if (pl.entry >= 0 && pl.entry < list_.Count() && pl.rect.contains(c))
            return list_.At(pl.entry).key;
    return {};
}

QRect TileListView::TileRect(const QString& key) const {
    // The first tile with the key wins; an empty QRect means the key has no tile.
    for (const Placed& pl : placed_)
        if (pl.entry >= 0 && pl.entry < list_.Count() && list_.At(pl.entry).key == key)
            return pl.rect.translated(0, -verticalScrollBar()->value());
    return {};
}

void TileListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TileListView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    // Shifts the painter so that rectangles in content coordinates land at their scrolled
    // positions.
    p.translate(0, -verticalScrollBar()->value());
    const QString selected = list_.SelectedKey();
    QFont bold = font();
    bold.setBold(true);
    for (const Placed& pl : placed_) {
        // A caption row draws bold blue text with a line along the row's bottom edge.
        if (pl.entry < 0) {
            p.setFont(bold);
            p.setPen(QColor(0, 51, 153));
            p.drawText(pl.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, pl.caption);
            p.setPen(QColor(160, 180, 210));
            p.drawLine(pl.rect.left(), pl.rect.bottom(), pl.rect.right(), pl.rect.bottom());
            continue;
        }
        if (pl.entry >= list_.Count())
            continue;
        const TileEntry& e = list_.At(pl.entry);
        // The selected tile gets a filled background and a one-pixel frame inside its rectangle.
        if (e.key == selected) {
            p.fillRect(pl.rect, QColor(204, 226, 255));
            p.setPen(QColor(100, 150, 220));
            p.drawRect(pl.rect.adjusted(0, 0, -1, -1));
        }
        // The icon is centred vertically, 4 pixels from the tile's left edge.
        p.drawPixmap(pl.rect.left() + 4, pl.rect.top() + (pl.rect.height() - iconSize_) / 2,
                     Icon(e.icon, iconSize_, contents_));
        const int textLeft = pl.rect.left() + iconSize_ + 10;
        const int lineHeight = fontMetrics().height();
        QStringList lines{e.text};
        // Only shown sub-items count, in ascending number order, up to TileLines of them; a hidden
        // one is skipped without using up a line.
        int more = list_.TileLines();
        for (const auto& [n, sub] : e.sub) {
            if (more <= 0)
                break;
            if (sub.shown) {
                lines << sub.text;
                --more;
            }
        }
        // The whole block of lines is centred vertically in the tile.
        int y = pl.rect.top() + (pl.rect.height() - lines.size() * lineHeight) / 2;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The first line, the entry text, is bold and black; sub-item lines are regular and
            // grey, and each line is elided to the width right of the icon.
            p.setFont(i == 0 ? bold : font());
            p.setPen(i == 0 ? Qt::black : QColor(90, 90, 90));
            const QRect r(textLeft, y, pl.rect.right() - textLeft - 2, lineHeight);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(lines[i], Qt::ElideRight, r.width()));
            y += lineHeight;
        }
    }
}

void TileListView::mousePressEvent(QMouseEvent* event) {
    // The press position and key are kept so a later move can start a drag.
    pressPos_ = event->position().toPoint();
    pressKey_ = KeyAt(pressPos_);
    // pressed fires for every button, with an empty key on free space; only a left press on a tile
    // selects it and emits itemClicked.
    emit pressed(pressKey_);
    if (!pressKey_.isEmpty() && event->button() == Qt::LeftButton) {
        list_.Select(pressKey_);
        emit itemClicked(pressKey_);
    }
}

void TileListView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressKey_.isEmpty())
        return;
    // A move shorter than the platform's drag distance still counts as part of a click.
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    // pressKey_ is cleared before allowedEffects is asked, so one press makes at most one drag
    // attempt, even when the drag is refused.
    const QString key = std::exchange(pressKey_, QString());
    const int effects = allowedEffects ? allowedEffects() : 0;
    if (effects == 0)
        return;
    Qt::DropActions actions;
    // Effect bit 1 allows copy and bit 2 allows move, so 3 allows both.
    if (effects & 1)
        actions |= Qt::CopyAction;
    if (effects & 2)
        actions |= Qt::MoveAction;
    auto* drag = new QDrag(this);
    drag->setMimeData(list_.DragData(key));
    // A key that is no longer in the list falls back to icon 0 for the drag picture.
    drag->setPixmap(Icon(list_.Find(key) ? list_.Find(key)->icon : 0, iconSize_, contents_));
    drag->exec(actions, Qt::CopyAction);
}

// Releasing the button without a drag cancels any pending drag start.
void TileListView::mouseReleaseEvent(QMouseEvent*) { pressKey_.clear(); }

void TileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QString key = KeyAt(event->position().toPoint());
    if (!key.isEmpty())
        emit itemDoubleClicked(key);
}

bool TileListView::takesDrag(const QMimeData* data) const {
    // Only this MIME type is considered, and only when dragOverEffect is set and returns non-zero;
    // the list the data came from is checked later by TileList::KeyFromDragData.
    return data && data->hasFormat(TileList::MimeType()) && dragOverEffect && dragOverEffect() != 0;
}

void TileListView::dragEnterEvent(QDragEnterEvent* event) {
    if (takesDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!takesDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const int effect = dragOverEffect();
    // Effect 2 shows a move, and any other non-zero effect shows a copy.
    event->setDropAction(effect == 2 ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void TileListView::dropEvent(QDropEvent* event) {
    // A drop asks only for the MIME type and does not call dragOverEffect again.
    if (!event->mimeData() || !event->mimeData()->hasFormat(TileList::MimeType())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The key is that of the tile under the drop point, and empty on free space.
    emit dropped(event->mimeData(), KeyAt(event->position().toPoint()));
}

// Draws the icons in code, with coordinates given as fractions of size; for example, 0.1 of a
// 32-pixel icon is 3.2 pixels.
QPixmap TileListView::Icon(int number, int size, bool contents) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    auto box = [&](const QColor& fill, const QColor& rim, qreal x, qreal y, qreal w, qreal h, qreal r) {
        // The rim width grows with the icon size and is never below 1 pixel.
        p.setPen(QPen(rim, std::max(1.0, s / 24)));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(x * s, y * s, w * s, h * s), r * s, r * s);
    };
    // When contents is true, the icon set for a tool's files is drawn; otherwise the drive and
    // tool set is drawn.
    if (contents) {
        switch (number) {
        case 0:  // process view: a picture
            box(QColor(235, 245, 255), QColor(60, 90, 140), 0.1, 0.18, 0.8, 0.64, 0.04);
            p.setBrush(QColor(90, 170, 90));
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygonF{QPointF(0.15 * s, 0.78 * s), QPointF(0.4 * s, 0.45 * s), QPointF(0.6 * s, 0.78 * s)});
            p.setBrush(QColor(240, 180, 40));
            p.drawEllipse(QPointF(0.68 * s, 0.38 * s), 0.08 * s, 0.08 * s);
            break;
        case 1:  // maintenance instructions: a book
            box(QColor(70, 110, 170), QColor(30, 50, 90), 0.2, 0.12, 0.6, 0.76, 0.05);
            p.setPen(QPen(Qt::white, s / 16));
            p.drawLine(QPointF(0.35 * s, 0.35 * s), QPointF(0.65 * s, 0.35 * s));
            break;
        default: {  // recipe, protocol, day file: a sheet
            const QColor colours[3] = {QColor(255, 250, 220), QColor(235, 240, 250), QColor(235, 250, 235)};
            // Numbers 2, 3 and 4 each get their own sheet tint; lower numbers clamp to the first
            // tint and higher numbers to the last.
            box(colours[std::clamp(number - 2, 0, 2)], QColor(100, 100, 100), 0.22, 0.1, 0.56, 0.8, 0.03);
            p.setPen(QPen(QColor(120, 120, 120), std::max(1.0, s / 32)));
            for (int i = 0; i < 4; ++i)
                p.drawLine(QPointF(0.3 * s, (0.3 + i * 0.14) * s), QPointF(0.7 * s, (0.3 + i * 0.14) * s));
            break;
        }
        }
        return pm;
    }
    // Every number other than 0, 1, 2 and 6 draws the tool block.
    switch (number) {
    case 0:  // fixed drive
        box(QColor(200, 200, 205), QColor(90, 90, 100), 0.08, 0.3, 0.84, 0.4, 0.06);
        p.setBrush(QColor(60, 200, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0.8 * s, 0.6 * s), 0.04 * s, 0.04 * s);
        break;
    case 1:  // removable drive
        box(QColor(60, 120, 200), QColor(30, 60, 110), 0.3, 0.3, 0.4, 0.6, 0.06);
        box(QColor(210, 210, 210), QColor(120, 120, 120), 0.38, 0.1, 0.24, 0.22, 0.02);
        break;
    case 2:  // network drive
        box(QColor(200, 200, 205), QColor(90, 90, 100), 0.08, 0.18, 0.84, 0.36, 0.06);
        p.setPen(QPen(QColor(60, 60, 60), s / 16));
        p.drawLine(QPointF(0.5 * s, 0.54 * s), QPointF(0.5 * s, 0.82 * s));
        p.drawLine(QPointF(0.2 * s, 0.82 * s), QPointF(0.8 * s, 0.82 * s));
        break;
    case 6:  // active tool
        box(QColor(120, 200, 120), QColor(30, 110, 30), 0.12, 0.22, 0.76, 0.56, 0.08);
        p.setPen(QPen(Qt::white, s / 10));
        p.drawPolyline(QPolygonF{QPointF(0.32 * s, 0.5 * s), QPointF(0.45 * s, 0.63 * s), QPointF(0.7 * s, 0.36 * s)});
        break;
    default:  // tool: a mould block
        box(QColor(190, 170, 130), QColor(110, 90, 50), 0.12, 0.22, 0.76, 0.56, 0.08);
        p.setPen(QPen(QColor(110, 90, 50), s / 20));
        p.drawLine(QPointF(0.12 * s, 0.5 * s), QPointF(0.88 * s, 0.5 * s));
        break;
    }
    return pm;
}
