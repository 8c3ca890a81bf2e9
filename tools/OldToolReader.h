#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The two files of a tool of the older format, read from bytes that come
// from a removable drive: nothing in them is trusted. Every read is bounded
// by the data's size; a file that ends early or holds garbage is malformed.
namespace OldTool {

// The largest view file that is read at all.
constexpr qsizetype MaxViewFileBytes = 16 * 1024 * 1024;

// TOOL.CFG, an INI text in Windows-1252.
struct Config {
    QString name;      // [main_form] NAME
    QString mainView;  // [main_form] MAINVIEW: the main view's file name, no extension
    // [DESCRIPTIONS] "001T" .. "270T": index 0 is zone 1; empty when none.
    QStringList zoneNames;
};
Config ParseConfig(const QByteArray& text);

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A binary view file (".CPF").
struct View {
    QByteArray picture;         // the picture file's name as stored (8-bit)
    QList<Rect> values;         // one per "COUTVAL" tag, in file order
    QList<Rect> touchAreas;     // one per "CTOUCHAREA" tag, in file order
    QList<QByteArray> targets;  // one per touch area: a view's name, "?" for none
};
// Nothing when the file is malformed: shorter than its picture name, a tag
// whose rectangle runs past the end, a target list cut short, an empty
// picture name, or more than MaxViewFileBytes.
std::optional<View> ParseView(const QByteArray& data);

}  // namespace OldTool
