// The import window: tools of the older format on a memory stick are
// converted, tools of the current layout copied; short, garbage and
// path-escaping input is refused piece by piece while the import goes on.

#include "ToolsTestSupport.h"

#include "tools/OldToolImport.h"
#include "tools/OldToolReader.h"

#include <QSignalSpy>

using namespace toolstest;

namespace {

// Holds a rectangle as four signed 32-bit edges in the order Cpf writes them (left, top, right,
// bottom); the reader hands the third one back as right, so the width of {10, 20, 110, 70} is 110
// - 10 = 100.
struct R {
    int32_t l, t, r, b;
};

// Builds the four bytes of v lowest byte first; the cast to uint32_t keeps the shifts defined for
// negatives, so -1 gives FF FF FF FF and 0x0102 gives 02 01 00 00.
QByteArray le32(int32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

// A view file as the older format wrote it.
QByteArray Cpf(const QByteArray& picture, const QList<R>& values, const QList<R>& touches,
               const QList<QByteArray>& targets) {
    // Two bytes, a one-byte length and the picture name, then 14 filler bytes before the records;
    // the length is a single char, so the names used here stay far below 256 bytes.
    QByteArray d("\x07\x00", 2);
    d.append(char(picture.size()));
    d.append(picture);
    d.append("....header....");
    // Each value record is the 7-byte tag, two bytes and four edges, 25 bytes in all; a touch
    // record has a 10-byte tag, so it is 28 bytes.
    for (const R& v : values)
        d.append("COUTVAL").append("\x01\x00", 2).append(le32(v.l)).append(le32(v.t)).append(le32(v.r)).append(le32(v.b));
    for (const R& v : touches)
        d.append("CTOUCHAREA").append("\x00\x00", 2).append(le32(v.l)).append(le32(v.t)).append(le32(v.r)).append(le32(v.b));
    // The targets only follow when there is at least one touch area: two zero bytes, then one
    // length-prefixed name per target. Their count is not tied to the number of touches, which is
    // how the malformed cases below are built.
    if (!touches.isEmpty()) {
        d.append("\x00\x00", 2);
        for (const QByteArray& target : targets)
            d.append(char(target.size())).append(target);
    }
    return d;
}

TEST(OldToolReader, ViewFilesAreReadWithinTheirBounds) {
    const QByteArray good = Cpf("pic.bmp", {{1, 2, 11, 22}}, {{5, 6, 7, 8}, {0, 0, 1, 1}}, {"Side", "?"});
    // The result is tested for presence before any field is read; each malformed case below must
    // come back absent.
    const auto v = OldTool::ParseView(good);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->picture, "pic.bmp");
    ASSERT_EQ(v->values.size(), 1);
    EXPECT_EQ(v->values[0].right, 11);
    ASSERT_EQ(v->touchAreas.size(), 2);
    EXPECT_EQ(v->targets, (QList<QByteArray>{"Side", "?"}));

    // Each cut lands inside a field. The value case keeps 12 bytes from COUTVAL (7 for the tag, 2
    // more and only 3 of the left edge). The name case claims 0x50 bytes but has 3. Dropping the
    // last byte leaves the "?" target's length byte without its byte.
    struct Case {
        const char* what;
        QByteArray data;
    } malformed[] = {
        {"empty", QByteArray()},
        {"name longer than the file", QByteArray("\x00\x00\x50pic", 6)},
        {"empty name", QByteArray("\x00\x00\x00rest", 7)},
        {"value cut short", good.left(good.indexOf("COUTVAL") + 12)},
        {"targets cut short", good.left(good.size() - 1)},
        {"touch without its target", Cpf("p", {}, {{1, 1, 2, 2}}, {})},
    };
    for (const Case& c : malformed)
        EXPECT_FALSE(OldTool::ParseView(c.data)) << c.what;

    // Lines end in CRLF as the older tools wrote them. The list holds 270 zone names whatever the
    // keys say, so 271T, 000T and abcT leave the size at 270; 001T fills index 0, and the unnamed
    // zone 2 stays empty.
    const OldTool::Config cfg = OldTool::ParseConfig(
        "[main_form]\r\nNAME=Mould One\r\nMAINVIEW=MAIN\r\n[DESCRIPTIONS]\r\n001T=Inlet\r\n271T=x\r\n000T=y\r\nabcT=z\r\n");
    EXPECT_EQ(cfg.name, "Mould One");
    EXPECT_EQ(cfg.mainView, "MAIN");
    EXPECT_EQ(cfg.zoneNames.size(), 270);
    EXPECT_EQ(cfg.zoneNames[0], "Inlet");
    EXPECT_TRUE(cfg.zoneNames[1].isEmpty());
}

// The old-format tool sits in TOOLOLD on the stick beside tools of the current layout under TOOLS;
// each file is chosen to drive one branch of the import.
class OldToolImportTest : public DrivesFixture {
protected:
    void SetUp() override {
        DrivesFixture::SetUp();
        const QString old = stick + "TOOLOLD/";
        WriteAll(old + "TOOL.CFG",
                 "[main_form]\r\nNAME=Mould One\r\nMAINVIEW=main\r\n[DESCRIPTIONS]\r\n001T=Inlet\r\n002T=\r\n003T=Gate\r\n");
        WriteAll(old + "pic0.bmp", "picture 0");
        WriteAll(old + "pic1.bmp", "picture 1");
        // 272 values, two past the 270 zones, so the cap on written values can be seen in the side
        // view.
        WriteAll(old + "SIDE.CPF", Cpf("pic1.bmp", many(272), {}, {}));
        WriteAll(old + "SHORT.CPF", "\x01");
        // A valid name followed by a value tag that breaks off after one byte; SHORT is a single
        // byte and ESCAPE's picture points above its folder.
        WriteAll(old + "GARBAGE.CPF", QByteArray("\x00\x00\x04pic0COUTVAL\x01", 15));
        WriteAll(old + "ESCAPE.CPF", Cpf("../secret.bmp", {}, {}, {}));
        WriteAll(old + "MAIN.CPF", Cpf("pic0.bmp", {{10, 20, 110, 70}, {5, 5, 6, 6}},
                                       {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 19, 20}}, {"SIDE", "?", "BACK"}));
        // The escaping picture exists, so only the import's refusal keeps it from being copied.
        WriteAll(stick + "secret.bmp", "outside");
        WriteAll(stick + "TOOLS/CURRENT/parameter/x.rzp", "[x]");
        WriteAll(stick + "TOOLS/BROKEN/parameter/y.rzp", "[y]");
        WriteAll(stick + "TOOLS/EVIL/TOOL.CFG", "[main_form]\r\nNAME=../../evil\r\n");
        // A plain file where BROKEN's folder would go, so copying that current-layout tool must
        // fail.
        WriteAll(work + "/TOOLS/BROKEN", "a file where the tool would go");
    }
    // Rectangle i is 10 wide and 5 high, which lets every value of the side view be checked by its
    // number.
    static QList<R> many(int n) {
        QList<R> out;
        for (int i = 0; i < n; ++i)
            out << R{i, i, i + 10, i + 5};
        return out;
    }
    // The cache is cleared before each read, so the files the import wrote are read from disk and
    // not an earlier cached copy.
    QString Ini(const QString& file, const QString& section, const QString& key) {
        IniFile::ClearCache();
        return IniFile::GetIni(section, key, "<none>", file);
    }
};

TEST_F(OldToolImportTest, ConvertsGoodViewsAndReportsTheRest) {
    OldToolImport window;
    QSignalSpy closed(&window, &OldToolImport::closeRequested);
    window.Form_Load();
    ASSERT_EQ(window.Sources(), QStringList{stick});
    EXPECT_EQ(window.SelectedSource(), 0);
    QStringList texts;
    QList<int32_t> data;
    for (const auto& tool : window.Tools()) {
        texts << tool.text;
        data << tool.itemData;
    }
    // The first entry is the old-format tool under its configured NAME with item data 1; the rest
    // follow folder listing order, whose order is not fixed, so they are compared sorted.
    QStringList sorted = texts.mid(1);
    sorted.sort();
    EXPECT_EQ(texts.front(), "Mould One");
    EXPECT_EQ(sorted, (QStringList{"../../evil", "BROKEN", "CURRENT"}));
    EXPECT_EQ(data.front(), 1);
    for (int i = 0; i < window.Tools().size(); ++i)
        window.SetChecked(i, true);

    // The import runs over every checked tool and asks the window to close exactly once.
    window.cmdImport_Click();
    EXPECT_EQ(closed.count(), 1);

    // Only the tool's own name is in capitals: the work directory keeps its
    // spelling, and every file lands in that one folder.
    const QString tool = work + "/TOOLS/MOULD ONE/";
    EXPECT_EQ(ReadAll(tool + "PICS/BILD000.BMP"), "picture 0");
    // The other views are numbered in listing order, the malformed ones too.
    QString side;
    // SIDE, SHORT, GARBAGE and ESCAPE take numbers 1 to 4 in listing order, so the side view is
    // found by its copied picture instead of a fixed number.
    for (int n = 1; n <= 4; ++n)
        if (ReadAll(tool + QString("PICS/BILD%1.BMP").arg(n, 3, 10, QChar('0'))) == "picture 1")
            side = tool + QString("PICS/BILD%1.INI").arg(n, 3, 10, QChar('0'));
    ASSERT_FALSE(side.isEmpty());
    EXPECT_TRUE(QFileInfo(tool + "LOGFILES").isDir());
    EXPECT_EQ(Ini(tool + "SETTINGS.INI", "ZONE_001", "NAME"), "Inlet");
    // Zone 2 has an empty description, so it gets no NAME key at all.
    EXPECT_EQ(Ini(tool + "SETTINGS.INI", "ZONE_002", "NAME"), "<none>");
    EXPECT_EQ(Ini(tool + "SETTINGS.INI", "ZONE_003", "NAME"), "Gate");

    const QString main = tool + "PICS/BILD000.INI";
    EXPECT_EQ(Ini(main, "INFO", "ANSICHT"), "MAIN");
    EXPECT_EQ(Ini(main, "VALUE_001", "ZONE"), "1");
    EXPECT_EQ(Ini(main, "VALUE_001", "W"), "100");
    EXPECT_EQ(Ini(main, "VALUE_001", "H"), "50");
    EXPECT_EQ(Ini(main, "VALUE_002", "ZONE"), "2");
    // Every area keeps its number, place and size; the one whose target is
    // "?" has no BILD key.
    const struct {
        const char* section;
        const char* x;
        const char* w;
        const char* bild;
    } areas[] = {
        {"TOUCH_001", "1", "2", "SIDE"},
        {"TOUCH_002", "5", "2", "<none>"},
        {"TOUCH_003", "9", "10", "BACK"},
        {"TOUCH_004", "<none>", "<none>", "<none>"},
    };
    for (const auto& a : areas) {
        SCOPED_TRACE(a.section);
        EXPECT_EQ(Ini(main, a.section, "X"), a.x);
        EXPECT_EQ(Ini(main, a.section, "W"), a.w);
        EXPECT_EQ(Ini(main, a.section, "BILD"), a.bild);
    }
    EXPECT_EQ(Ini(main, "TOUCH_002", "Y"), "6");
    EXPECT_EQ(Ini(main, "TOUCH_002", "H"), "2");

    // Zones above 270 are not written.
    EXPECT_EQ(Ini(side, "VALUE_270", "ZONE"), "270");
    EXPECT_EQ(Ini(side, "VALUE_271", "ZONE"), "<none>");

    // Short, garbage and escaping views are reported; nothing left the stick.
    int malformed = 0;
    // SHORT, GARBAGE and ESCAPE each give one report under ImportTool; only pic0 and pic1 reach
    // PICS, and the NAME "../../evil" creates nothing outside the tools folder.
    for (const auto& r : answers.reports)
        if (r.procedure == "ImportTool")
            ++malformed;
    EXPECT_EQ(malformed, 3) << answers.ReportsText();
    EXPECT_EQ(QDir(tool + "PICS").entryList({"*.BMP"}, QDir::Files).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(work + "/evil"));
    EXPECT_FALSE(QFileInfo::exists(fixed + "evil"));

    // The current-layout tool is copied; the one that cannot be is told.
    EXPECT_EQ(ReadAll(work + "/TOOLS/CURRENT/parameter/x.rzp"), "[x]");
    // Message 610 reports the BROKEN copy, and after the import the window's buttons stay
    // disabled.
    EXPECT_TRUE(answers.Asked(610));
    EXPECT_FALSE(window.ButtonsEnabled());
}

TEST_F(OldToolImportTest, ExistingToolsAreOnlyOverwrittenOnYes) {
    QDir().mkpath(work + "/TOOLS/MOULD ONE");
    WriteAll(work + "/TOOLS/CURRENT/keep.txt", "kept");
    OldToolImport window;
    window.Form_Load();
    for (int i = 0; i < window.Tools().size(); ++i)
        window.SetChecked(i, window.Tools()[i].text == "Mould One" || window.Tools()[i].text == "CURRENT");
    // No: the last button of the plain question, the second of the other.
    answers.onMessage = [](const modHinweis::MsgRequest& m) -> int16_t { return m.ex ? 2 : 3; };
    window.cmdImport_Click();
    EXPECT_TRUE(answers.Asked(914));
    EXPECT_TRUE(answers.Asked(913));
    EXPECT_FALSE(QFile::exists(work + "/TOOLS/MOULD ONE/PICS/BILD000.BMP"));
    EXPECT_FALSE(QFile::exists(work + "/TOOLS/CURRENT/parameter/x.rzp"));
    EXPECT_EQ(ReadAll(work + "/TOOLS/CURRENT/keep.txt"), "kept");
}

}  // namespace
