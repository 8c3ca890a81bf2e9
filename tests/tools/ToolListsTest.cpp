// The drive and tool lists on temporary folders standing for a fixed drive,
// a memory stick and a network drive; creating, renaming and deleting tools.

#include "ToolsTestSupport.h"

#include "frame/SharedProcedures.h"
#include "frame/StationHooks.h"
#include "support/RecordingHost.h"

#include <QElapsedTimer>
#include <QThread>


using namespace toolstest;

namespace {

QString t(int id) { return LNG_Main::GetText(id); }

class ToolLists : public DrivesFixture {
protected:
    void SetUp() override {
        DrivesFixture::SetUp();
        MakeTool(WorkTools(), "STANDARD", {"parameter/A.rzp", "parameter/B.RZP", "Wartung/index.htm"});
        MakeTool(WorkTools(), "OTHER.V2");
        MakeTool(WorkTools(), ".hidden");
        WriteAll(WorkTools() + "README", "not a tool");
        MakeTool(StickTools(), "EXPORT", {"parameter/x.rzp"});
    }
};

TEST_F(ToolLists, DrivesToolsCountsFreeSpaceAndTheActiveTool) {
    model.SearchLogicalDrives();
    const QString free = Dateisystem::Bytes2String(5'000'000'000LL) + t(642);
    struct Drive {
        QString root, tag, group, description, count;
        int icon;
    } drives[] = {
        {fixed, WorkTools(), "GRP_FIXED", t(640), "2" + t(645), ToolsModel::IconFixed},
        {stick, StickTools(), "GRP_REMOVABLE", t(639), "1" + t(644), ToolsModel::IconRemovable},
        {net, NetTools(), "GRP_REMOTE", t(641), "0" + t(645), ToolsModel::IconNetwork},
    };
    ASSERT_EQ(model.lvwDrives.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TileEntry& e = model.lvwDrives.At(i);
        const Drive& d = drives[i];
        QString text = d.root;
        text.chop(1);
        EXPECT_EQ(e.key, QString("I%1").arg(i));
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.tag, d.tag);
        EXPECT_EQ(e.group, d.group);
        EXPECT_EQ(e.icon, d.icon);
        EXPECT_EQ(e.SubText(1), d.description + text);
        EXPECT_FALSE(e.SubShown(1));
        EXPECT_EQ(e.SubText(2), d.count);
        EXPECT_EQ(e.SubText(3), free);
        EXPECT_TRUE(e.SubShown(3));
    }
    // One group per drive, in the drive list's order; tools in folder order.
    ASSERT_EQ(model.lvwDetailDrives.Groups().size(), 3u);
    EXPECT_EQ(model.lvwDetailDrives.Groups()[1].key, model.lvwDrives.At(1).SubText(1));
    QStringList detail = Texts(model.lvwDetailDrives);
    detail.sort();
    EXPECT_EQ(detail, (QStringList{"EXPORT", "OTHER.V2", "STANDARD"}));
    const TileEntry* active = model.lvwDetailDrives.Find(KeyOf(model.lvwDetailDrives, "STANDARD"));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->icon, ToolsModel::IconActiveTool);
    EXPECT_EQ(active->SubText(1), t(646));
    EXPECT_EQ(active->tag, WorkTools() + "STANDARD");

    // The tools list shows the active tool's drive, with recipes and manuals.
    QStringList tools = Texts(model.lvwTools);
    tools.sort();
    EXPECT_EQ(tools, (QStringList{"OTHER.V2", "STANDARD"}));
    const TileEntry* standard = model.lvwTools.Find(active->key);
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->SubText(1), "2" + t(648));
    EXPECT_EQ(standard->SubText(2), t(649));
    EXPECT_EQ(model.lvwTools.Find(KeyOf(model.lvwTools, "OTHER.V2"))->SubText(1), "0" + t(648));

    // A click on the stick shows its one tool; its one recipe is singular.
    model.lvwDrives_ItemClick(model.lvwDrives.At(1).key);
    EXPECT_EQ(Texts(model.lvwTools), QStringList{"EXPORT"});
    EXPECT_EQ(model.lvwTools.At(0).SubText(1), "1" + t(647));
    EXPECT_EQ(model.lvwTools.Groups().front().key, "GRP_REMOVABLE");

    // Another active tool: the mark moves and its drive is shown.
    ActiveToolName = "OTHER.V2";
    model.ShowActiveTool();
    EXPECT_EQ(model.lvwDetailDrives.Find(active->key)->icon, ToolsModel::IconTool);
    EXPECT_FALSE(model.lvwDetailDrives.Find(active->key)->SubShown(1));
    EXPECT_EQ(model.lvwDetailDrives.Find(KeyOf(model.lvwDetailDrives, "OTHER.V2"))->icon, ToolsModel::IconActiveTool);
    EXPECT_EQ(model.lvwTools.Count(), 2);
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

TEST_F(ToolLists, SmallFixedDrivesAndDrivesThatDoNotAnswer) {
    // Exactly 10^10 bytes is not enough; the network drive hangs.
    Drives::SetTimeOut(300);
    const QString hanging = net;
    const QString fixedRoot = fixed;
    Drives::SetSpaceSource([hanging, fixedRoot](const QString& root) -> std::optional<Drives::Space> {
        if (root == hanging) {
            QThread::sleep(3);
            return Drives::Space{1, 1};
        }
        return Drives::Space{root == fixedRoot ? 10'000'000'000LL : 20'000'000'000LL, 1'000'000LL};
    });
    QElapsedTimer clock;
    clock.start();
    model.SearchLogicalDrives();
    EXPECT_LT(clock.elapsed(), 2000);
    QStringList drives = Texts(model.lvwDrives);
    QString s = stick, n = net;
    s.chop(1);
    n.chop(1);
    EXPECT_EQ(drives, (QStringList{s, n}));
    EXPECT_EQ(model.lvwDrives.At(1).SubText(2), "0" + t(645));
    // The active tool lies on no listed drive: nothing marked, nothing shown.
    for (const TileEntry& e : model.lvwDetailDrives.Entries())
        EXPECT_NE(e.icon, ToolsModel::IconActiveTool);
    EXPECT_EQ(model.lvwTools.Count(), 0);
}

class ToolLifeCycle : public ToolLists {
protected:
    void SetUp() override {
        ToolLists::SetUp();
        model.SearchLogicalDrives();
        fixedKey = DriveKey(fixed);
        model.lvwDrives_ItemClick(fixedKey);
    }
    QString fixedKey;
};

TEST_F(ToolLifeCycle, CreatingToolsWithGoodAndBadNames) {
    struct Case {
        QString typed;
        QString folder;    // created, empty: none
        bool ruleShown;    // the file-name rule
    } cases[] = {
        {" neu.tool. ", "NEU.TOOL", false},
        {"   ", "", false},
        {"...", "", false},
        {"a?b", "", true},
        {"a/b", "", true},
        {"x\x01y", "", true},
    };
    int created = 0;
    for (const Case& c : cases) {
        answers.messages.clear();
        typed = {c.typed};
        model.cmdNewTool_Click();
        if (!c.folder.isEmpty()) {
            ++created;
            EXPECT_TRUE(QFileInfo(WorkTools() + c.folder).isDir()) << c.typed.toStdString();
            const TileEntry* e = model.lvwTools.Find(QString("C%1").arg(created));
            ASSERT_TRUE(e) << c.typed.toStdString();
            EXPECT_EQ(e->text, c.folder);
            EXPECT_EQ(e->SubText(1), t(612));
            EXPECT_TRUE(model.lvwDetailDrives.Find(e->key));
            EXPECT_EQ(model.lvwDrives.Find(fixedKey)->SubText(2), "3" + t(668));
            // No sub-folders until the first activation.
            EXPECT_TRUE(QDir(WorkTools() + c.folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        }
        EXPECT_EQ(!answers.messages.empty() && answers.messages.front().text == Functions::GetHintText(3), c.ruleShown)
            << c.typed.toStdString();
    }
    EXPECT_EQ(created, 1);
    QStringList folders = QDir(WorkTools()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"NEU.TOOL", "OTHER.V2", "STANDARD"}));

    // A clash asks whether to give another name: No ends it.
    answers.messages.clear();
    typed = {"standard"};
    model.cmdNewTool_Click();
    EXPECT_TRUE(answers.Asked(595));
    EXPECT_TRUE(typed.empty());

    // Too little space on the drive.
    Drives::SetSpaceSource([](const QString&) { return Drives::Space{200'000'000'000LL, 734'003'199LL}; });
    answers.messages.clear();
    model.cmdNewTool_Click();
    EXPECT_TRUE(answers.Asked(712));
    Drives::SetSpaceSource([](const QString&) { return Drives::Space{200'000'000'000LL, 734'003'200LL}; });
    typed = {"ENOUGH"};
    model.cmdNewTool_Click();
    EXPECT_TRUE(QFileInfo(WorkTools() + "ENOUGH").isDir());
}

TEST_F(ToolLifeCycle, RenamingKeepsTheTypedCaseAndChangesTheListsOnlyWhenTheFolderMoved) {
    const QString key = KeyOf(model.lvwTools, "OTHER.V2");
    model.lvwTools.Select(key);

    // A name that would leave the tools folder is refused and asked again.
    typed = {"../escape", kEsc};
    model.cmdRenameTool_Click();
    EXPECT_EQ(answers.messages.back().text, Functions::GetHintText(3));
    EXPECT_TRUE(QFileInfo(WorkTools() + "OTHER.V2").isDir());
    EXPECT_FALSE(QFileInfo(work + "/escape").exists());

    // Blanks go, the case stays.
    typed = {"  Neuer Name "};
    model.cmdRenameTool_Click();
    EXPECT_TRUE(QFileInfo(WorkTools() + "Neuer Name").isDir());
    for (TileList* list : {&model.lvwTools, &model.lvwDetailDrives}) {
        EXPECT_EQ(list->Find(key)->text, "Neuer Name");
        EXPECT_EQ(list->Find(key)->tag, WorkTools() + "Neuer Name");
    }

    // The tool's own name counts as a clash (the folder names ignore case).
    answers.messages.clear();
    typed = {"neuer name"};
    model.cmdRenameTool_Click();
    EXPECT_TRUE(answers.Asked(596));

    // The file system refuses (a file of that name is in the way); even when
    // the operator goes on, the lists keep the name the folder still has.
    ASSERT_TRUE(WriteAll(WorkTools() + "Refused", "a file"));
    answers.errorAnswer = ErrPtnr::Continue;
    typed = {"Refused"};
    model.cmdRenameTool_Click();
    ASSERT_FALSE(answers.reports.empty());
    EXPECT_EQ(answers.reports.back().procedure, "cmdRenameTool_Click");
    EXPECT_EQ(model.lvwTools.Find(key)->text, "Neuer Name");
    EXPECT_EQ(model.lvwDetailDrives.Find(key)->tag, WorkTools() + "Neuer Name");

    // The active tool is not renamed.
    answers.messages.clear();
    model.lvwTools.Select(KeyOf(model.lvwTools, "STANDARD"));
    model.cmdRenameTool_Click();
    EXPECT_TRUE(answers.Asked(608));
}

TEST_F(ToolLifeCycle, DeletingNeedsAYesAndSparesTheActiveTool) {
    const QString key = KeyOf(model.lvwTools, "OTHER.V2");
    model.lvwTools.Select(key);
    model.cmdDelete_Click();  // answered No
    EXPECT_TRUE(answers.Asked(713));
    EXPECT_TRUE(QFileInfo(WorkTools() + "OTHER.V2").isDir());

    answers.onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    // A tool that went from the disk meanwhile: the delete fails, the lists stay.
    ASSERT_TRUE(QDir().rename(WorkTools() + "OTHER.V2", work + "/elsewhere"));
    model.cmdDelete_Click();
    EXPECT_TRUE(answers.Asked(714));
    EXPECT_TRUE(model.lvwTools.Find(key));

    ASSERT_TRUE(QDir().rename(work + "/elsewhere", WorkTools() + "OTHER.V2"));
    model.cmdDelete_Click();
    EXPECT_FALSE(QFileInfo(WorkTools() + "OTHER.V2").exists());
    EXPECT_FALSE(model.lvwTools.Find(key));
    EXPECT_FALSE(model.lvwDetailDrives.Find(key));
    EXPECT_EQ(model.lvwDrives.Find(fixedKey)->SubText(2), "1" + t(614));

    answers.messages.clear();
    model.lvwTools.Select(KeyOf(model.lvwTools, "STANDARD"));
    model.cmdDelete_Click();
    EXPECT_TRUE(answers.Asked(580));
    EXPECT_TRUE(QFileInfo(WorkTools() + "STANDARD").isDir());
}

TEST_F(ToolLifeCycle, ActivationThatFailsAfterTheStopBringsTheMainWindowBack) {
    kvztest::RecordingHost host;
    host.window.show();
    host.timer.start();
    StationHooks::Install({[&](bool) {
                               host.timer.stop();
                               host.window.hide();
                           },
                           [] { ErrPtnr::Raise(ErrPtnr::ErrPathAccess, "Path/File access error"); },
                           {},
                           {}});
    // Refused first: the active tool, a tool of the stick.
    model.lvwTools.Select(KeyOf(model.lvwTools, "STANDARD"));
    model.cmdChange_Click();
    EXPECT_TRUE(answers.Asked(598));
    model.lvwDrives_ItemClick(DriveKey(stick));
    model.lvwTools.Select(KeyOf(model.lvwTools, "EXPORT"));
    model.cmdChange_Click();
    EXPECT_TRUE(answers.Asked(599));
    EXPECT_TRUE(host.window.isVisible());

    model.lvwDrives_ItemClick(fixedKey);
    model.lvwTools.Select(KeyOf(model.lvwTools, "OTHER.V2"));
    model.cmdChange_Click();
    StationHooks::Reset();
    ASSERT_EQ(answers.reports.size(), 1u);
    EXPECT_EQ(answers.reports[0].procedure, "cmdChange_Click");
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLNAME", ""), "OTHER.V2");
    EXPECT_EQ(IniFile::GetIni("TOOL", "TOOLPATH", ""), WorkTools());
    // The station stopped for the change; it does not stay hidden and still.
    EXPECT_TRUE(host.window.isVisible());
    EXPECT_TRUE(host.timer.isActive());
}

}  // namespace
