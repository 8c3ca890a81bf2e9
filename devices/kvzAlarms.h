#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One alarm the station knows: which word and bits it reads, what a zone
// tile shows, the message and its colour.
struct AlarmLutEntry {
    int32_t AlarmClass = 0;  // 1 device status word, 2 zone alarm word, 255 both
    int16_t Mask = 0;        // all these bits must be set
    QString Code;            // shown in a zone tile; empty: nothing
    QString Text;            // status bar and event log
    int32_t Colour = 0;      // 0x00BBGGRR; top bit set: system colour index in the low byte
};

// Indexes 0..upper bound; the lower index the more significant alarm. The
// last entry is the end entry, and its index means "no alarm".
extern std::vector<AlarmLutEntry> AlarmLUT;

namespace kvzAlarms {

constexpr int32_t ColourRed = 0x4040FF;
constexpr int32_t ColourYellow = 0x40FFFF;
constexpr int32_t ColourButtonFace = static_cast<int32_t>(0x8000000F);

// Builds AlarmLUT from the work directory's table file, or from the built-in
// rows when the file is missing, not 19 rows long, or not newer than the
// program file; rewrites the file in the latter cases.
void InitAlarmLUT();

// Index of the most significant entry of the class whose bits are all set;
// the end entry when none applies.
int16_t MostSignificantAlarmNo(int16_t bits, int32_t alarmClass);

int16_t Min(int16_t a, int16_t b);

// Sets one entry, growing the table when index lies beyond it. A mask outside
// 16 bits (or a negative index) goes to the error dialog; nothing is thrown
// to the caller.
void RegisterAlarm(int16_t index, int32_t alarmClass, int32_t mask, const QString& code, int32_t colour,
                   const QString& text);

// Builds the table from the file; the number of entries (2 for a missing or
// empty file), 0 when it was left after an error.
int32_t LoadAlarmLUT(const QString& path);

// Writes the entries between entry 0 and the end entry, one line each.
void SaveAlarmLUT(const QString& path);

// The 21 built-in rows, their texts in the data-file language
// (CurLanguage), which is also the language of the table's file.
void DefaultAlarmLUT();

// The table file of the current data language in the work directory, in the
// letter case it has on disk when it exists.
QString AlarmLutFile();

// The program file whose last write makes older table files outdated
// (the program "KVZ3" in the program folder unless set).
QString ProgramFile();
void SetProgramFile(const QString& path);

}  // namespace kvzAlarms
