/*
 * Models the zone configuration panel: the button grid's geometry, a working copy of every zone's
 * group and mark, and a drag rectangle. Press anchors the rectangle, and Move widens its far
 * corner. PrepareRedraw with ShownAt previews the drag, and Release writes it into the copy and
 * ends it. Compare then tells the commit what differs from the zones. The caption and rename
 * helpers work beside the model.
 */
#include "overview/ZoneConfigModel.h"

#include <algorithm>

namespace ZoneConfig {

// Example: zone 16 lies in row 1, column 0, at {6, 45, 57, 78}; zone 15 lies in row 0, column 14,
// at {790, 6, 841, 39}.
Rect ButtonRect(int zone) {
    const int row = (zone - 1) / 15;
    const int column = (zone - 1) % 15;
    const int left = 6 + 56 * column;
    const int top = 6 + 39 * row;
    return {left, top, left + 51, top + 33};
}

Rect Normalize(Rect r) {
    if (r.left >= r.right)
        std::swap(r.left, r.right);
    if (r.top >= r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Because edges count, a click without movement, a rectangle of zero size, touches the button
// under the point.
bool Touches(const Rect& b, const Rect& r) {
    return !(b.top > r.bottom || b.left > r.right || b.bottom < r.top || b.right < r.left);
}

void PanelModel::Load(int n, const std::function<uint8_t(int)>& groupOf, const std::function<bool(int)>& markedOf) {
    // Zones above 270 are ignored, and entries above n keep their earlier values.
    for (int z = 1; z <= std::min(n, kMaxZones); ++z) {
        group_[size_t(z)] = groupOf(z);
        mark_[size_t(z)] = markedOf(z);
    }
}

void PanelModel::Press(int button, int x, int y) {
    if (button == 1) {
        dragging_ = true;
        drag_ = {x, y, x, y};
    }
    // Any press resets the decision, so each drag in mark mode decides its mark anew.
    markDecided_ = false;
}

MoveResult PanelModel::Move(int button, int x, int y) {
    if (!dragging_)
        return MoveResult::Nothing;
    // The drag still stands but the left button is no longer down, so the caller is to release it.
    if (button != 1)
        return MoveResult::Release;
    bool moved = false;
    // Jitter of up to 2 pixels is ignored: with right at 100, x 102 changes nothing, and x 103
    // sets right to 103.
    if (std::abs(x - drag_.right) > 2) {
        drag_.right = x;
        moved = true;
    }
    if (std::abs(y - drag_.bottom) > 2) {
        drag_.bottom = y;
        moved = true;
    }
    return moved ? MoveResult::StartTimer : MoveResult::Nothing;
}

void PanelModel::DecideMark(int n, const Rect& r) {
    if (markDecided_)
        return;
    // The new mark is the inverse of the lowest-numbered touched zone; once decided, it holds for
    // the whole drag, so the preview and the release agree.
    for (int z = 1; z <= std::min(n, kMaxZones); ++z)
        if (Touches(ButtonRect(z), r)) {
            newMark_ = !mark_[size_t(z)];
            markDecided_ = true;
            return;
        }
}

void PanelModel::Release(int n) {
    const Rect r = Normalize(drag_);
    const int last = std::min(n, kMaxZones);
    // Markers 0..8 paint their group onto each touched zone. In mark mode a drag that touches no
    // button changes nothing, and any other marker only ends the drag.
    if (aktMarker_ >= 0 && aktMarker_ <= 8) {
        for (int z = 1; z <= last; ++z)
            if (Touches(ButtonRect(z), r))
                group_[size_t(z)] = uint8_t(aktMarker_);
    } else if (aktMarker_ == kMarkMode) {
        DecideMark(n, r);
        if (markDecided_)
            for (int z = 1; z <= last; ++z)
                if (Touches(ButtonRect(z), r))
                    mark_[size_t(z)] = newMark_;
    }
    dragging_ = false;
}

void PanelModel::PrepareRedraw(int n) {
    shownRect_ = Normalize(drag_);
    if (aktMarker_ == kMarkMode)
        DecideMark(n, shownRect_);
}

PanelModel::Shown PanelModel::ShownAt(int zone) const {
    Shown s{group_[size_t(zone)], mark_[size_t(zone)]};
    const bool touched = Touches(ButtonRect(zone), shownRect_);
    if (aktMarker_ >= 0 && aktMarker_ <= 8) {
        if (touched)
            s.group = uint8_t(aktMarker_);
    } else if (aktMarker_ == kMarkMode && touched && markDecided_) {
        s.mark = newMark_;
    }
    return s;
}

PanelModel::Changes PanelModel::Compare(int n, const std::function<uint8_t(int)>& groupOf,
                                        const std::function<bool(int)>& markedOf) const {
    Changes c;
    // The else means a zone whose group differs never sets marks; marks count only from zones
    // whose group is unchanged.
    for (int z = 1; z <= std::min(n, kMaxZones); ++z) {
        if (group_[size_t(z)] != groupOf(z))
            c.groups = true;
        else if (mark_[size_t(z)] != markedOf(z))
            c.marks = true;
    }
    return c;
}

Caption ButtonCaption(const Rect& r, const QString& name, int textWidth) {
    // Example: for {6, 6, 57, 39} and a text 31 wide, x is 16 and y is 15; a text 60 wide gives x
    // 2, below the left edge, so the shortened text starts at 6.
    Caption c{r.left + ((r.right - r.left) - textWidth) / 2, r.top + (r.bottom - r.top) / 2 - 7, name};
    if (c.x < r.left) {
        c.x = r.left;
        c.text = name.left(8) + QLatin1Char('.');
    }
    return c;
}

QStringList RenameNames(const QString& entered, int count) {
    QStringList names;
    qsizetype first = -1;
    for (qsizetype i = 0; i < entered.size(); ++i)
        if (entered[i] >= QLatin1Char('0') && entered[i] <= QLatin1Char('9')) {
            first = i;
            break;
        }
    if (first < 0) {
        for (int i = 0; i < count; ++i)
            names << entered;
        return names;
    }
    qsizetype end = first;
    while (end < entered.size() && entered[end] >= QLatin1Char('0') && entered[end] <= QLatin1Char('9'))
        ++end;
    const QString head = entered.left(first);
    const QString tail = entered.mid(end);
    // The value is read from at most 8 digits, while the tail starts after the whole run, so any
    // further digits of the run are dropped; without digits, an empty entry gives count empty
    // names.
    const qint64 start = entered.mid(first, std::min<qsizetype>(end - first, 8)).toLongLong();
    const int width = int(QString::number(start + count - 1).size());
    for (int i = 0; i < count; ++i)
        names << head + QStringLiteral("%1").arg(start + i, width, 10, QLatin1Char('0')) + tail;
    return names;
}

}  // namespace ZoneConfig
