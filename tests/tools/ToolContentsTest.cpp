// The contents of a tool (list, rename, delete) and copying tools, recipes
// and folders between the temporary drives by their drops.

#include "ToolsTestSupport.h"

#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "platform/FileOperations.h"
#include "support/RecordingHost.h"
#include "tools/FileJobs.h"

#include <QMimeData>

using namespace toolstest;

namespace {

// Reads the interface text with this id, so the expected strings follow the loaded language.
QString t(int id) { return LNG_Main::GetText(id); }

// MOULD holds one file of each kind the contents list sorts on, plus notes.txt and EXTRA, which
// must be neither listed nor copied; the fixed drive starts selected.
class ToolContents : public DrivesFixture {
protected:
    void SetUp() override {
        DrivesFixture::SetUp();
        MakeTool(WorkTools(), "STANDARD", {"parameter/R1.rzp", "SETTINGS.INI"});
        MakeTool(WorkTools(), "MOULD", {"PICS/BILD000.INI", "PICS/BILD000.bmp", "Wartung/index.htm", "parameter/ONE.rzp",
                                       "parameter/A.B.rzp", "LOGFILES/ABC.log", "LOGFILES/20070315.CDB",
                                       "LOGFILES/STOER.MDB", "SETTINGS.INI", "Import.Ini", "notes.txt", "EXTRA"});
        MakeTool(WorkTools(), "EMPTY");
        model.SearchLogicalDrives();
        model.lvwDrives_ItemClick(DriveKey(fixed));
    }
    // A double click on the tool's key opens its contents, as the operator would.
    void Open(const QString& tool) {
        const QString key = KeyOf(model.lvwTools, tool);
        model.lvwTools_ItemDblClick(key);
    }
    // Returns null when no entry shows this text; SelectData dereferences it unchecked, so it is
    // only called for entries that are listed.
    const TileEntry* Data(const QString& text) const {
        for (const TileEntry& e : model.lvwToolData.Entries())
            if (e.text == text)
                return &e;
        return nullptr;
    }
    void SelectData(const QString& text) { model.lvwToolData_ItemClick(Data(text)->key); }
};

TEST_F(ToolContents, ListsWhatAToolHoldsAndSetsTheButtonsByKind) {
    Open("MOULD");
    EXPECT_TRUE(model.DetailShown());
    EXPECT_EQ(model.ToolNameCaption(), "MOULD");
    EXPECT_EQ(model.lvwDetailDrives.SelectedKey(), KeyOf(model.lvwTools, "MOULD"));
    const QString folder = WorkTools() + "MOULD/";
    // Folders show their texts 661 and 662, recipes lose ".rzp" and keep only the part before the
    // first dot (A.B.rzp shows "A"), and a day file yyyymmdd.CDB is shown as dd.mm.yyyy. Entries
    // that can be copied start a drag with effects 3, the others with 0.
    struct Entry {
        QString text, tag, group;
        int icon;
        bool rename, copy, del;
        int effects;
    } entries[] = {
        {t(661), folder + "PICS", "OTHERFILES", 0, false, true, true, 3},
        {t(662), folder + "Wartung", "OTHERFILES", 1, false, true, true, 3},
        {"ONE", folder + "parameter/ONE.rzp", "RZPFILES", 2, true, true, true, 3},
        {"A", folder + "parameter/A.B.rzp", "RZPFILES", 2, true, true, true, 3},
        {"ABC", folder + "LOGFILES/ABC.log", "DIAGFILES", 3, true, false, true, 0},
        {"15.03.2007", folder + "LOGFILES/20070315.CDB", "LOGFILES", 4, false, false, false, 0},
    };
    // Six entries: STOER.MDB, the INI files, the BILD000 files and the stray files of the tool
    // folder are not listed.
    ASSERT_EQ(model.lvwToolData.Count(), 6);
    for (const Entry& e : entries) {
        const TileEntry* d = Data(e.text);
        ASSERT_TRUE(d) << e.text.toStdString();
        EXPECT_EQ(d->tag, e.tag);
        EXPECT_EQ(d->group, e.group);
        EXPECT_EQ(d->icon, e.icon);
        SelectData(e.text);
        EXPECT_EQ(model.RenameDetailEnabled(), e.rename) << e.text.toStdString();
        EXPECT_EQ(model.CopyDetailEnabled(), e.copy) << e.text.toStdString();
        EXPECT_EQ(model.DeleteDetailEnabled(), e.del) << e.text.toStdString();
        EXPECT_EQ(model.lvwToolData_OLEStartDrag(), e.effects) << e.text.toStdString();
    }
    // An empty tool lists nothing; the overview comes back unchanged.
    model.lvwDetailDrives_ItemClick(KeyOf(model.lvwDetailDrives, "EMPTY"));
    EXPECT_EQ(model.lvwToolData.Count(), 0);
    const int tools = model.lvwTools.Count();
    model.cmdToolOverview_Click();
    EXPECT_FALSE(model.DetailShown());
    EXPECT_EQ(model.lvwTools.Count(), tools);
}

TEST_F(ToolContents, DeletingEntriesUpdatesTheOverviewAndSparesTheActiveTool) {
    // Every question is answered with its first button. STANDARD is the active tool: 602 refuses
    // before the 705 question and the recipe stays.
    answers.onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    Open("STANDARD");
    SelectData("R1");
    model.cmdDeleteDetail_Click();
    EXPECT_TRUE(answers.Asked(602));
    EXPECT_FALSE(answers.Asked(705));
    EXPECT_TRUE(QFile::exists(WorkTools() + "STANDARD/parameter/R1.rzp"));

    Open("MOULD");
    const QString key = KeyOf(model.lvwTools, "MOULD");
    // The recipe count is one number plus a plural text (648) and becomes the singular 603 once
    // only one recipe is left.
    EXPECT_EQ(model.lvwTools.Find(key)->SubText(1), "2" + t(648));
    SelectData("ONE");
    model.cmdDeleteDetail_Click();
    EXPECT_TRUE(answers.Asked(705));
    EXPECT_FALSE(QFile::exists(WorkTools() + "MOULD/parameter/ONE.rzp"));
    EXPECT_FALSE(Data("ONE"));
    EXPECT_EQ(model.lvwTools.Find(key)->SubText(1), "1" + t(603));

    // Deleting the maintenance folder clears the tool's maintenance column in the overview.
    SelectData(t(662));
    model.cmdDeleteDetail_Click();
    EXPECT_FALSE(QFileInfo(WorkTools() + "MOULD/Wartung").exists());
    EXPECT_EQ(model.lvwTools.Find(key)->SubText(2), "");

    // Day files are never deleted (no question either).
    answers.messages.clear();
    SelectData("15.03.2007");
    model.cmdDeleteDetail_Click();
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(QFile::exists(WorkTools() + "MOULD/LOGFILES/20070315.CDB"));
}

// The typed " C " is trimmed and replaces only the shown part, so A.B.rzp becomes C.B.rzp in the
// same folder, and the entry's tag follows the new path.
TEST_F(ToolContents, RenamingReplacesOnlyTheListedPartOfTheName) {
    Open("MOULD");
    // A.B.rzp keeps its folder and its earlier dots.
    SelectData("A");
    typed = {" C "};
    model.cmdRenameDetail_Click();
    EXPECT_TRUE(QFile::exists(WorkTools() + "MOULD/parameter/C.B.rzp"));
    EXPECT_FALSE(QFile::exists(WorkTools() + "MOULD/parameter/A.B.rzp"));
    EXPECT_EQ(Data("C")->tag, WorkTools() + "MOULD/parameter/C.B.rzp");

    // Bad names are told and asked again; the old name itself clashes.
    SelectData("ABC");
    // "../x" breaks the file-name rule (hint 3) and is asked again, "ABC" clashes with itself
    // (708), and Esc ends the loop with the file untouched.
    typed = {"../x", "ABC", kEsc};
    model.cmdRenameDetail_Click();
    EXPECT_EQ(answers.messages.at(0).text, Functions::GetHintText(3));
    EXPECT_TRUE(answers.Asked(708));
    EXPECT_TRUE(QFile::exists(WorkTools() + "MOULD/LOGFILES/ABC.log"));
}

// When the renamed recipe is the active tool's standard recipe, both the REZEPT key of the
// settings and the window title made from text 1429 are rewritten with the new name.
TEST_F(ToolContents, RenamingTheStandardRecipeOfTheActiveToolFollowsInSettingsAndTitle) {
    kvztest::RecordingHost host;
    IniFile::SetIni("STANDARD", "REZEPT", "R1", ToolSettingsIni);
    host.caption = StringFunctions::Sprintf(t(1429), "STANDARD", "R1");
    Open("STANDARD");
    SelectData("R1");
    typed = {"R2"};
    model.cmdRenameDetail_Click();
    EXPECT_TRUE(QFile::exists(ParameterDir + "R2.rzp"));
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::GetIni("STANDARD", "REZEPT", "", ToolSettingsIni), "R2");
    EXPECT_EQ(host.caption, StringFunctions::Sprintf(t(1429), "STANDARD", "R2"));
}

// A tool dragged from the tools list onto a drive is copied after question 719; 584 tells that it
// is done.
TEST_F(ToolContents, CopyingAToolByDroppingItOnADrive) {
    answers.onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    const QString mould = KeyOf(model.lvwTools, "MOULD");
    std::unique_ptr<QMimeData> drag(model.lvwTools.DragData(mould));
    model.lvwDrives_OLEDragDrop(drag.get(), DriveKey(stick));
    EXPECT_TRUE(answers.Asked(719));
    EXPECT_TRUE(answers.Asked(584)) << answers.ReportsText();
    const QString copy = StickTools() + "MOULD/";
    for (const char* f : {"PICS/BILD000.INI", "PICS/BILD000.bmp", "Wartung/index.htm", "parameter/ONE.rzp",
                          "SETTINGS.INI", "Import.Ini"})
        EXPECT_TRUE(QFile::exists(copy + f)) << f;
    // No day log, no other file of the tool folder, and a plain file is no folder.
    for (const char* f : {"LOGFILES", "notes.txt", "EXTRA"})
        EXPECT_FALSE(QFileInfo::exists(copy + f)) << f;
    // The stick held no tool before, so its count now shows one with the singular text.
    EXPECT_EQ(model.lvwDrives.Find(DriveKey(stick))->SubText(2), "1" + t(644));

    // Onto its own drive: the clash, then a new name with "Kopie von".
    answers.messages.clear();
    typed = {"MOULD2"};
    model.lvwDrives_ItemClick(DriveKey(fixed));
    drag.reset(model.lvwTools.DragData(KeyOf(model.lvwTools, "MOULD")));
    model.lvwDrives_OLEDragDrop(drag.get(), DriveKey(fixed));
    EXPECT_TRUE(answers.Asked(563));
    EXPECT_EQ(presets.back(), t(593) + "MOULD");
    EXPECT_TRUE(QFile::exists(WorkTools() + "MOULD2/parameter/ONE.rzp"));

    // A tool never activated has no settings file: still a success.
    answers.messages.clear();
    drag.reset(model.lvwTools.DragData(KeyOf(model.lvwTools, "EMPTY")));
    model.lvwDrives_OLEDragDrop(drag.get(), DriveKey(net));
    EXPECT_TRUE(answers.Asked(584));
    EXPECT_FALSE(answers.Asked(609));
    EXPECT_TRUE(QFileInfo(NetTools() + "EMPTY").isDir());

    // A drop on free space or from another list does nothing.
    answers.messages.clear();
    // An empty key is a drop on free space, and a drag from the detail tree comes from another
    // list; neither copies or reports anything.
    model.lvwDrives_OLEDragDrop(drag.get(), QString());
    std::unique_ptr<QMimeData> foreign(model.lvwDetailDrives.DragData(mould));
    model.lvwDrives_OLEDragDrop(foreign.get(), DriveKey(stick));
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// A new tool's folders are empty until something is saved there; the copy
// takes them along as empty folders, to a stick and back.
TEST_F(ToolContents, AToolWithAnEmptyFolderGoesToAStickAndBack) {
    answers.onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    // The fixture's drive scan ran before FRESH existed, so the drives are scanned again and the
    // fixed drive reselected before dragging.
    MakeTool(WorkTools(), "FRESH", {"parameter/R1.rzp", "SETTINGS.INI"});
    ASSERT_TRUE(QDir().mkpath(WorkTools() + "FRESH/PICS"));
    model.SearchLogicalDrives();
    model.lvwDrives_ItemClick(DriveKey(fixed));
    std::unique_ptr<QMimeData> drag(model.lvwTools.DragData(KeyOf(model.lvwTools, "FRESH")));
    model.lvwDrives_OLEDragDrop(drag.get(), DriveKey(stick));
    EXPECT_TRUE(answers.Asked(584)) << answers.ReportsText();
    EXPECT_FALSE(answers.Asked(610));
    EXPECT_TRUE(QFileInfo(StickTools() + "FRESH/PICS").isDir());
    EXPECT_TRUE(QFile::exists(StickTools() + "FRESH/parameter/R1.rzp"));

    // Back under another name.
    answers.messages.clear();
    // Coming back, the name FRESH is already taken on the fixed drive, so the typed FRESH2 is
    // used; the empty PICS folder stays empty on the way.
    typed = {"FRESH2"};
    model.lvwDrives_ItemClick(DriveKey(stick));
    drag.reset(model.lvwTools.DragData(KeyOf(model.lvwTools, "FRESH")));
    model.lvwDrives_OLEDragDrop(drag.get(), DriveKey(fixed));
    EXPECT_TRUE(answers.Asked(584)) << answers.ReportsText();
    EXPECT_TRUE(QFileInfo(WorkTools() + "FRESH2/PICS").isDir());
    EXPECT_TRUE(QDir(WorkTools() + "FRESH2/PICS").isEmpty());
    EXPECT_EQ(ReadAll(WorkTools() + "FRESH2/parameter/R1.rzp"), "parameter/R1.rzp");
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// A tool brought from a stick may hold links out of its folder and the
// leftovers of a killed save: neither is copied, and the copy's message
// names the links and stays until it is answered.
TEST_F(ToolContents, LinksAndLeftoversOfAToolStayBehind) {
    answers.onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    MakeTool(net, "outside", {"secret.ini"});
    // The three links point outside the tool's folder: a recipe, the whole maintenance folder and
    // Import.Ini. The hidden .kvztmp file has the shape of a leftover of a killed save.
    const QString tool = MakeTool(StickTools(), "FOREIGN", {"parameter/R1.rzp", "SETTINGS.INI"}) + "/";
    ASSERT_TRUE(QFile::link(net + "outside/secret.ini", tool + "parameter/OUT.RZP"));
    ASSERT_TRUE(QFile::link(net + "outside", tool + "Wartung"));
    ASSERT_TRUE(QFile::link(net + "outside/secret.ini", tool + "Import.Ini"));
    WriteAll(tool + "parameter/.R1.rzp.k3j9.kvztmp", "half a recipe");
    model.SearchLogicalDrives();
    model.lvwDrives_ItemClick(DriveKey(stick));
    std::unique_ptr<QMimeData> drag(model.lvwTools.DragData(KeyOf(model.lvwTools, "FOREIGN")));
    model.lvwDrives_OLEDragDrop(drag.get(), DriveKey(fixed));

    const QString copy = WorkTools() + "FOREIGN/";
    EXPECT_EQ(ReadAll(copy + "parameter/R1.rzp"), "parameter/R1.rzp");
    EXPECT_EQ(ReadAll(copy + "SETTINGS.INI"), "SETTINGS.INI");
    for (const char* gone : {"parameter/OUT.RZP", "Wartung", "Import.Ini", "parameter/.R1.rzp.k3j9.kvztmp"})
        EXPECT_FALSE(QFileInfo(copy + gone).exists() || QFileInfo(copy + gone).isSymLink()) << gone;
    // The last message starting with text 584 is the copy's report; kind 0 is the one that stays
    // until answered, and each skipped link is named on its own CRLF line.
    const modHinweis::MsgRequest* done = nullptr;
    for (const auto& m : answers.messages)
        if (m.text.startsWith(t(584)))
            done = &m;
    ASSERT_TRUE(done) << answers.ReportsText();
    EXPECT_EQ(done->kind, 0);
    for (const char* named : {"parameter/OUT.RZP", "Wartung", "Import.Ini"})
        EXPECT_TRUE(done->text.contains(QString("\r\n") + named)) << done->text.toStdString();
    EXPECT_FALSE(done->text.contains("kvztmp"));
    // The link targets themselves must be left as they were.
    EXPECT_EQ(ReadAll(net + "outside/secret.ini"), "secret.ini");
}

TEST_F(ToolContents, CopyingRecipesAndFoldersOntoTools) {
    answers.onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    Open("MOULD");
    const QString mould = KeyOf(model.lvwDetailDrives, "MOULD");
    const QString standard = KeyOf(model.lvwDetailDrives, "STANDARD");

    // A recipe dropped on another tool is copied after 715, and that tool's recipe count rises to
    // two with text 651.
    std::unique_ptr<QMimeData> drag(model.lvwToolData.DragData(Data("ONE")->key));
    model.lvwDetailDrives_OLEDragDrop(drag.get(), standard);
    EXPECT_TRUE(answers.Asked(715));
    EXPECT_TRUE(QFile::exists(WorkTools() + "STANDARD/parameter/ONE.rzp"));
    EXPECT_EQ(model.lvwTools.Find(standard)->SubText(1), "2" + t(651));

    // Onto its own tool: the clash and a new name.
    typed = {"ONE b"};
    model.lvwDetailDrives_OLEDragDrop(drag.get(), mould);
    EXPECT_TRUE(answers.Asked(656));
    EXPECT_EQ(presets.back(), t(658) + "ONE");
    EXPECT_TRUE(QFile::exists(WorkTools() + "MOULD/parameter/ONE b.rzp"));

    // The maintenance folder onto another tool marks it.
    drag.reset(model.lvwToolData.DragData(Data(t(662))->key));
    model.lvwDetailDrives_OLEDragDrop(drag.get(), standard);
    EXPECT_TRUE(QFile::exists(WorkTools() + "STANDARD/Wartung/index.htm"));
    EXPECT_EQ(model.lvwTools.Find(standard)->SubText(2), t(652));

    // The process view onto its own tool: asked, then done at once.
    answers.messages.clear();
    // The process view onto its own tool is asked once (655) and confirmed with 718, without the
    // 717 message.
    drag.reset(model.lvwToolData.DragData(Data(t(661))->key));
    model.lvwDetailDrives_OLEDragDrop(drag.get(), mould);
    EXPECT_TRUE(answers.Asked(655));
    EXPECT_TRUE(answers.Asked(718));
    EXPECT_FALSE(answers.Asked(717));
    EXPECT_TRUE(QFile::exists(WorkTools() + "MOULD/PICS/BILD000.bmp"));

    // Day files are not copied.
    answers.messages.clear();
    drag.reset(model.lvwToolData.DragData(Data("15.03.2007")->key));
    model.lvwDetailDrives_OLEDragDrop(drag.get(), standard);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// FileJobs::Copy is called directly: a folder onto the folder that already holds it and a pattern
// with no matches are Ok, a missing source folder is NotFound, a target inside the source tree is
// DestinationInSource, and only the last case copies a.bmp.
TEST(FileJobs, CopyAnswersForItselfPatternsAndOwnTrees) {
    kvztest::App();
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    WriteAll(d + "tool/PICS/a.bmp", "a");
    QDir().mkpath(d + "never");
    struct Case {
        QString source, target;
        int32_t result;
    } cases[] = {
        {d + "tool/PICS", d + "tool", FileOperations::Ok},                         // onto itself
        {d + "never/*.INI", d + "copy/", FileOperations::Ok},                      // nothing to copy
        {d + "missing/*.INI", d + "copy/", FileOperations::NotFound},              // no such folder
        {d + "tool", d + "tool/PICS/", FileOperations::DestinationInSource},       // into its own tree
        {d + "tool/PICS", d + "other", FileOperations::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileJobs::Copy(c.source, c.target), c.result) << c.source.toStdString();
    EXPECT_TRUE(QFile::exists(d + "tool/PICS/a.bmp"));
    EXPECT_TRUE(QFile::exists(d + "other/a.bmp"));
}

}  // namespace
