#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "mainwindow/OverviewApi.h"

// The zone choice of one zone-choosing page (trend, alarm list, diagnosis,
// zone page) as a plain state machine: ten group boxes (0 zones without a
// group, 1..8 the groups, 9 the zones marked on the configuration page) and
// the single-zone box whose Tag carries the chosen zone. The bar widget only
// mirrors this state and forwards the operator's presses.
class ZoneChoiceModel {
public:
    explicit ZoneChoiceModel(int page = ChoiceZonePage);

    int page() const { return page_; }
    const ZoneChoiceBoxes& boxes() const { return boxes_; }
    // The faceplate's zone arrows (zone page only): shown exactly while the
    // page has a single-zone choice.
    bool arrows() const { return arrows_; }
    const std::array<uint8_t, 10>& saved() const { return saved_; }

    // A box's value set by code: no click follows.
    void SetBoxValue(int box, int32_t value) { boxes_.value[size_t(box)] = value ? 1 : 0; }
    // A group coming into or going out of use shows or hides its box; a
    // hidden box is cleared.
    void SetBoxVisible(int box, bool visible);

    // The single-zone box's value changed, by the operator or by code
    // (chkSingleZone_Click): checking saves and clears the group boxes,
    // unchecking restores the visible ones unless the Tag is -1.
    void SetSingleChecked(bool checked);

    // The operator released the single-zone box (chkSingleZone_MouseUp):
    // for a checked box the keypad's answer, nullopt when cancelled. False
    // when nothing further happens (a cancelled entry); true when the page
    // is to be refreshed.
    bool SingleZoneReleased(std::optional<int> enteredZone);

    // A group box was pressed (its value has toggled already): a
    // single-zone choice ends without restoring the saved boxes.
    void GroupBoxClicked(int box);
    // Double click: every visible box of the page's double-click range
    // takes the value of the box pressed, then as a click.
    void GroupBoxDoubleClicked(int box);
    // The first box a double click copies to: the diagnosis leaves its box 0
    // ("Gruppenlos") as it is, the other pages copy to all ten.
    int FirstCopiedBox() const { return page_ == ChoiceDiagnosis ? 1 : 0; }

    // The faceplate's arrows step the single zone (its Tag) without
    // touching the boxes.
    void StepTo(int zone) { boxes_.zone = zone; }
    // ShowSingleZone after its range checks: the zone becomes the choice.
    void ChooseSingleZone(int zone);
    // ShowSingleGroup: the single-zone choice ends, only the group's box.
    void ChooseSingleGroup(int group);

    // A new zone count: a single zone above it ends (the saved boxes come
    // back). True when the choice changed.
    bool ZoneCountChanged(int zoneCount);

    // Rebuilds the record from the boxes and the Tag (CheckSelectedZones).
    ZoneChoice Rebuild(int zoneCount, const std::function<int(int)>& groupOf,
                       const std::function<bool(int)>& markedOf) const;

    // The words of the page's choice (Functions.GetSelZoneText).
    QString Text(int16_t count) const;

private:
    void SingleZoneClick();

    int page_;
    ZoneChoiceBoxes boxes_;
    std::array<uint8_t, 10> saved_{};
    bool arrows_ = false;
};

// SetZoneSel: a single zone other than 0 alone (a number outside 1..n is no
// zone at all), else every zone whose group box is on, or box 9 and marked.
ZoneChoice SetZoneSel(const std::array<int32_t, 10>& boxes, int32_t singleZone, int zoneCount,
                      const std::function<int(int)>& groupOf, const std::function<bool(int)>& markedOf);
