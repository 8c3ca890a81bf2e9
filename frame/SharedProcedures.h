#pragma once

#include <QString>

#include <array>
#include <cstdint>

class QAbstractButton;
class QObject;

// Small procedures that windows and modules of many subsystems share.
namespace Functions {

// The text without leading and trailing repetitions of chars, removed as
// whole blocks counted from each end ("xyxy1xy" by "xy" gives "1").
QString Trim(const QString& text, const QString& chars);

// "1 Datei", "0 Dateien": the forms begin with their own blank.
QString SingularPlural(int32_t count, const QString& singular, const QString& plural);

// length characters "0"/"1", the lowest bit last; higher bits are dropped.
QString Val2Bin(int16_t value, int16_t length);

// 0 too many zones in the tool, 2 transmission error, 3 the file-name rule;
// the empty text for every other kind.
QString GetHintText(int32_t kind);

// One line describing a page's zone choice. groupChosen[0..9] are the group
// boxes (0 zones without a group, 9 selected zones), singleZone the
// single-zone box with the zone number it carries (0 or less: none).
QString GetSelZoneText(const std::array<bool, 10>& groupChosen, bool singleZoneTicked,
                       int singleZone, int16_t count);
// The same read from the page's check boxes; the single-zone box carries its
// zone number in its "Tag" property.
QString GetSelZoneText(const std::array<QAbstractButton*, 10>& groupBoxes,
                       QAbstractButton* singleZoneBox, int16_t count);

// True when online; otherwise the short "not available offline" message and
// false.
bool CheckOnline();

// Shows the percentage in the main window's progress panel (above 100 is 100).
void SetProgressBar(float percent);

// The colour dialog, centred on the screen. True with the chosen colour
// (0x00BBGGRR); false with colour unchanged when cancelled.
bool ShowColorDialog(int32_t& colour);


// True when the object carries a "Tag" property.
bool HasTag(const QObject* object);

}  // namespace Functions
