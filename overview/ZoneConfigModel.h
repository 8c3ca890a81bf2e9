#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

// The zone configuration panel as a plain model: 270 buttons in 18 rows of
// 15, a working copy of every zone's group and mark, and a drag rectangle
// that paints a group (AktMarker 0..8) or toggles marks (AktMarker 9) on the
// buttons it touches. The widget (uZoneSelect) draws what this model says
// and forwards the pointer; the commit and rename questions live there too.
namespace ZoneConfig {

constexpr int kMaxZones = 270;
constexpr int kMarkMode = 9;

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const Rect&) const = default;
};

// Zone z (1..270): left 6 + 56 × column, top 6 + 39 × row, 51 × 33 pixels
// (right and bottom are the last pixel column and row plus one).
Rect ButtonRect(int zone);
// Left/right and top/bottom swapped where they stand reversed.
Rect Normalize(Rect r);
// Overlap with edges counting (a point on the edge touches).
bool Touches(const Rect& button, const Rect& normalized);

// What the pointer did.
enum class MoveResult { Nothing, Release, StartTimer };

class PanelModel {
public:
    int32_t AktMarker() const { return aktMarker_; }
    void SetAktMarker(int32_t marker) { aktMarker_ = marker; }

    // Load (Synchronize 1): the copy takes the zones' groups and marks.
    void Load(int n, const std::function<uint8_t(int)>& groupOf, const std::function<bool(int)>& markedOf);

    uint8_t Group(int zone) const { return group_[size_t(zone)]; }
    bool Mark(int zone) const { return mark_[size_t(zone)]; }
    void SetGroup(int zone, uint8_t g) { group_[size_t(zone)] = g; }
    void SetMark(int zone, bool m) { mark_[size_t(zone)] = m; }

    // Pointer events, in pixels. button: 1 left, 2 right, 4 middle, ORed.
    void Press(int button, int x, int y);
    MoveResult Move(int button, int x, int y);
    // Applies the drag to the working copy of zones 1..n and ends it.
    void Release(int n);
    // After the release's redraw: no rectangle until the next press.
    void ClearDrag() { drag_ = {}; }

    // What a redraw shows for zone z while the rectangle stands (decides
    // the new mark first in mark mode, as a release would).
    struct Shown {
        uint8_t group = 0;
        bool mark = false;
    };
    void PrepareRedraw(int n);
    Shown ShownAt(int zone) const;

    bool Dragging() const { return dragging_; }
    Rect DragRect() const { return drag_; }  // anchor at the press point
    bool MarkDecided() const { return markDecided_; }
    bool NewMark() const { return newMark_; }

    // Compared with the zones (commit): a group differs, or else a mark.
    struct Changes {
        bool groups = false;
        bool marks = false;
    };
    Changes Compare(int n, const std::function<uint8_t(int)>& groupOf, const std::function<bool(int)>& markedOf) const;

private:
    void DecideMark(int n, const Rect& r);

    int32_t aktMarker_ = 0;
    std::array<uint8_t, kMaxZones + 1> group_{};
    std::array<bool, kMaxZones + 1> mark_{};
    Rect drag_{};
    bool dragging_ = false;
    bool newMark_ = false;
    bool markDecided_ = false;
    Rect shownRect_{};
};

// Where a button's name stands: centred in the fill r (width measured by
// the caller), or, when wider than the button, from its left edge as its
// first 8 characters and a point. y is the top of the text.
struct Caption {
    int x = 0;
    int y = 0;
    QString text;
    bool operator==(const Caption&) const = default;
};
Caption ButtonCaption(const Rect& r, const QString& name, int textWidth);

// The names for count marked zones from an entered name: without digits
// every zone gets the name; with digits its first run of digits counts up
// from its value (first 8 digits), zero-padded to the width of the last
// number ("K10" for 95 zones: "K010" .. "K104").
QStringList RenameNames(const QString& entered, int count);

}  // namespace ZoneConfig
