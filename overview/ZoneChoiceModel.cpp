/*
 * Keeps one page's zone choice as plain state: ten box values with their visibility, the
 * single-zone flag and its zone number, the saved box values and the zone page's arrow flag.
 * Events from the operator or from code change only this state. Checking the single-zone box saves
 * and clears the boxes, and unchecking restores the visible saved ones unless the zone is -1.
 * SetZoneSel then turns boxes and zone into the record over zones 1..n.
 */
#include "overview/ZoneChoiceModel.h"

#include "frame/SharedProcedures.h"

ZoneChoiceModel::ZoneChoiceModel(int page) : page_(page) {
    boxes_.value.fill(0);
    boxes_.visible.fill(true);
}

void ZoneChoiceModel::SetBoxVisible(int box, bool visible) {
    boxes_.visible[size_t(box)] = visible;
    if (!visible)
        boxes_.value[size_t(box)] = 0;
}

void ZoneChoiceModel::SetSingleChecked(bool checked) {
    // Returning on an unchanged value is needed: checking twice would save the already cleared
    // boxes over the saved values.
    if (boxes_.single == checked)
        return;
    boxes_.single = checked;
    SingleZoneClick();
}

void ZoneChoiceModel::SingleZoneClick() {
    if (boxes_.single) {
        for (size_t k = 0; k < 10; ++k) {
            saved_[k] = uint8_t(boxes_.value[k]);
            boxes_.value[k] = 0;
        }
        return;
    }
    // The zone number -1, set by a group click, skips the restore, so the box the operator just
    // toggled stays as it is; the number then goes back to 0.
    if (page_ == ChoiceZonePage)
        arrows_ = false;
    if (boxes_.zone > -1)
        for (size_t k = 0; k < 10; ++k)
            boxes_.value[k] = (saved_[k] && boxes_.visible[k]) ? 1 : 0;
    boxes_.zone = 0;
}

bool ZoneChoiceModel::SingleZoneReleased(std::optional<int> enteredZone) {
    if (boxes_.single) {
        // A cancelled keypad entry unchecks the box, which brings the saved boxes back.
        if (!enteredZone) {
            SetSingleChecked(false);
            return false;
        }
        boxes_.zone = *enteredZone;
    }
    if (page_ == ChoiceZonePage)
        arrows_ = boxes_.single;
    return true;
}

void ZoneChoiceModel::GroupBoxClicked(int) {
    if (boxes_.single) {
        boxes_.zone = -1;
        SetSingleChecked(false);
    }
}

// Example: on the diagnosis page with box 3 on, every visible box from 1 to 9 turns on and box 0
// keeps its value; a single-zone choice then ends as after a click.
void ZoneChoiceModel::GroupBoxDoubleClicked(int box) {
    const int32_t value = boxes_.value[size_t(box)];
    for (size_t j = size_t(FirstCopiedBox()); j < 10; ++j)
        if (boxes_.visible[j])
            boxes_.value[j] = value;
    GroupBoxClicked(box);
}

void ZoneChoiceModel::ChooseSingleZone(int zone) {
    boxes_.zone = zone;
    if (page_ == ChoiceZonePage)
        arrows_ = true;
    SetSingleChecked(true);
}

void ZoneChoiceModel::ChooseSingleGroup(int group) {
    // Unchecking first restores the saved boxes, and the fill then clears them again, so only the
    // group's box remains; a group outside 0..9 leaves all boxes off.
    if (boxes_.single)
        SetSingleChecked(false);
    arrows_ = false;
    boxes_.value.fill(0);
    if (group >= 0 && group <= 9)
        boxes_.value[size_t(group)] = 1;
}

bool ZoneChoiceModel::ZoneCountChanged(int zoneCount) {
    // False when there is no single zone, or when the zone still fits: zone 12 with 12 zones stays
    // chosen.
    if (!boxes_.single || boxes_.zone <= zoneCount)
        return false;
    SetSingleChecked(false);
    return true;
}

ZoneChoice ZoneChoiceModel::Rebuild(int zoneCount, const std::function<int(int)>& groupOf,
                                    const std::function<bool(int)>& markedOf) const {
    return SetZoneSel(boxes_.value, boxes_.zone, zoneCount, groupOf, markedOf);
}

QString ZoneChoiceModel::Text(int16_t count) const {
    std::array<bool, 10> on{};
    for (size_t k = 0; k < 10; ++k)
        on[k] = boxes_.value[k] != 0;
    return Functions::GetSelZoneText(on, boxes_.single, boxes_.zone, count);
}

ZoneChoice SetZoneSel(const std::array<int32_t, 10>& boxes, int32_t singleZone, int zoneCount,
                      const std::function<int(int)>& groupOf, const std::function<bool(int)>& markedOf) {
    ZoneChoice choice;
    const int n = std::max(0, zoneCount);
    // Index 0 is unused, so Selected has n + 1 entries and zone z is at index z.
    choice.Selected.assign(size_t(n) + 1, false);
    // Any zone other than 0, including -1, takes this branch, and -1 selects nothing.
    if (singleZone != 0) {
        // A zone number that no longer fits the count (a re-identification
        // found fewer zones) chooses nothing rather than a zone beyond it.
        if (singleZone >= 1 && singleZone <= n) {
            choice.Selected[size_t(singleZone)] = true;
            choice.Count = 1;
        }
        return choice;
    }
    for (int z = 1; z <= n; ++z) {
        const int g = groupOf(z);
        // Example: with box 2 on, a zone of group 2 is chosen; with box 9 on, a marked zone of any
        // group is chosen. A group above 8 counts only through box 9.
        if ((g >= 0 && g <= 8 && boxes[size_t(g)] != 0) || (boxes[9] != 0 && markedOf(z))) {
            choice.Selected[size_t(z)] = true;
            ++choice.Count;
        }
    }
    return choice;
}
