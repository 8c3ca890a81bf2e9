/*
 * Sets up a throwaway tool picture folder under the fixture's work directory and points the
 * program's globals at it, so view tests can write bitmaps and descriptions there and read the
 * descriptions back. A recording overview stands in for the real zone display: it writes a zone's
 * value into a label and logs each zone it is asked to open. The fixture builds a ViewModel and a
 * ViewEditor over it, replacing the editor's text-measuring services with fixed formulas. It
 * clears zones, overview and active tool again in TearDown.
 */
#pragma once

// A tool's picture folder in a temporary work directory, views written as
// their files are, and an editor over a fresh model with measurements that
// do not depend on the fonts of the machine.

#include "support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <vector>

#include "devices/Model.h"
#include "frame/Cp1252.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/OverviewApi.h"
#include "views/ViewEditor.h"
#include "views/ViewFile.h"
#include "views/ViewModel.h"

// Lets googletest print QString and QStringList values in failure messages, quoted, instead of as
// raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}

namespace viewstest {

// The zone display of the overview as far as the views use it, and the
// zones it was asked to open.
class RecordingOverview : public OverviewApi {
public:
    // Picks the number by what: 1 is the setpoint, 2 the output, anything else the actual value;
    // suffix uses the same index, so 2 gives "35 %".
    void DisplayZoneValue(int16_t zone, int16_t what, QLabel* label) override {
        static const char* const suffix[] = {" °C", " °C", " %", " A"};
        const int value = what == 1 ? Zones(zone).Sollwert() : what == 2 ? Zones(zone).Stellgrad() : Zones(zone).Istwert();
        const QString text = QString::number(value) + QString::fromUtf8(suffix[what]);
        // Text and palette are only written when they differ, so a refresh that changes nothing
        // leaves the label untouched; displays still counts every call.
        if (label->text() != text)
            label->setText(text);
        QPalette p = label->palette();
        // Setpoints show yellow on white and every other value black on white, which lets tests
        // tell them apart by colour.
        const QColor fore = what == 1 ? QColor(255, 255, 0) : QColor(0, 0, 0);
        if (p.color(QPalette::WindowText) != fore || p.color(QPalette::Window) != QColor(255, 255, 255)) {
            p.setColor(QPalette::WindowText, fore);
            p.setColor(QPalette::Window, QColor(255, 255, 255));
            label->setPalette(p);
        }
        ++displays;
    }
    void ShowSingleZone(int16_t zone) override { opened.push_back(zone); }
    std::vector<int> opened;
    int displays = 0;
};

class ViewsFixture : public kvztest::WorkDirFixture {
protected:
    // The real model is reset and given 270 zones before the picture folder is made, so every test
    // starts from the same zone table.
    void SetUp() override {
        kvztest::WorkDirFixture::SetUp();
        KvzModel::Reset();
        ZoneCount = 270;
        pics = root + QStringLiteral("TOOL/PICS/");
        ASSERT_TRUE(QDir().mkpath(pics));
        PicsDir = pics;
        // Sizes depend only on the caption's length: "Zone" gives 7 * 4 + 6 = 34 by 16, and a
        // heading of "Haupt" is 50 wide.
        editor.services.titleSize = [](const QString& caption) { return QSizeF(7.0 * caption.size() + 6, 16); };
        editor.services.headingWidth = [](const QString& caption) { return 10.0 * caption.size(); };
        editor.services.mainTab = [this] { return mainTab; };
        editor.services.startAnimation = [this] { ++animations; };
        editor.services.letInputThrough = [] {};
        // The editor's calls to the overview land in this fixture's recorder until TearDown
        // detaches it.
        SetOverview(&overview);
    }
    void TearDown() override {
        // Undoes SetUp in reverse, detaching the recorder before the fixture's own members are
        // destroyed.
        SetOverview(nullptr);
        Functions::ResetActiveTool();
        ZoneCount = 0;
        kvztest::WorkDirFixture::TearDown();
    }

    QString file(const QString& name) const { return pics + name; }

    // A bitmap of the given size in one colour.
    void WriteBitmap(const QString& number, QSize size = QSize(600, 400), QColor colour = QColor(90, 140, 200)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(file(QStringLiteral("BILD") + number + QStringLiteral(".BMP")), "BMP"));
    }
    // A description as CR LF lines.
    void WriteIni(const QString& number, const QString& text) {
        QString crlf = text;
        // Existing CR LF pairs are first folded to LF so that text already in CR LF form does not
        // end up with doubled carriage returns.
        crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        ASSERT_TRUE(kvztest::WriteAll(file(QStringLiteral("BILD") + number + QStringLiteral(".INI")), Cp1252::encode(crlf)));
        // The cache is cleared so a description written again under the same name is read afresh.
        IniFile::ClearCache();
    }
    void WriteView(const QString& number, const QString& text, QSize size = QSize(600, 400)) {
        WriteBitmap(number, size);
        WriteIni(number, text);
    }
    QString Text(const QString& name) const { return Cp1252::decode(kvztest::ReadAll(file(name))); }
    QString IniText(const QString& number) const { return Text(QStringLiteral("BILD") + number + QStringLiteral(".INI")); }

    // The editor with a view on its canvas in edit mode.
    void EditView(const QString& number) {
        // The flag is set before LoadBild and showImageSetup run, so both see the model already in
        // edit mode.
        m.editMode = true;
        editor.LoadBild(number);
        editor.showImageSetup();
    }

    QString pics;
    ViewModel m;
    // Declared after m, so m is built before the editor that takes a reference to it.
    ViewEditor editor{m};
    RecordingOverview overview;
    int mainTab = 0;
    int animations = 0;
};

inline ElementRef Value(int i) { return {ElementKind::Value, i}; }
inline ElementRef Touch(int i) { return {ElementKind::Touch, i}; }
inline ElementRef Thumb(int i) { return {ElementKind::Thumbnail, i}; }
inline ElementRef Icon(int i) { return {ElementKind::Icon, i}; }

}  // namespace viewstest
