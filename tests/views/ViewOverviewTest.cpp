// Run and edit mode, the toolbar, the overview of thumbnails and its
// commands on the view files, and the slide steps.
#include "ViewsTestSupport.h"

#include "frame/AccessGate.h"
#include "views/SlideSteps.h"
#include "views/ViewFiles.h"

#include <QDir>

#include <unistd.h>

#include "support/WriteLimit.h"

namespace {

using namespace viewstest;

// Each test starts from the folder the fixture prepares. Every message box is answered from the
// member answer: the tests use 1 for "Ja" and 3 for "Nein" or "Abbrechen".
class ViewOverviewTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        // By default every question is answered with "Ja", so a test only sets answer where it
        // wants a refusal.
        answer = 1;
    }
    void TearDown() override {
        // A test may install a gate object that lives on its own stack. Clearing the pointer here
        // keeps that gate from staying installed for the tests that follow, even when the test
        // stops early.
        UserAccount::SetAccessGate(nullptr);
        ViewsFixture::TearDown();
    }
    // Views with the given numbers, named by their number's letters.
    void Views(std::initializer_list<const char*> numbers) {
        // Each view gets a 120x80 bitmap and a description named "V" plus its number, so "001"
        // becomes "V001". The description holds one value label on zone 1 at 10,10, sized 60x24,
        // which later tests move and check.
        for (const char* n : numbers)
            WriteView(QLatin1String(n),
                      QStringLiteral("[INFO]\nANSICHT=V%1\n[VALUE_001]\nZONE=1\nX=10\nY=10\nW=60\nH=24\n").arg(QLatin1String(n)),
                      QSize(120, 80));
    }
    // Gives the view numbers of a thumbnail list in list order, so a test can compare both order
    // and membership in one check.
    QStringList numbers(const std::vector<Thumbnail>& list) const {
        QStringList l;
        for (const Thumbnail& t : list)
            l << t.number;
        return l;
    }
    // Lists only plain files, sorted by name. A directory created in the folder, as in the "target
    // taken" case, is therefore not part of the list.
    QStringList files() const { return QDir(pics).entryList(QDir::Files, QDir::Name); }
    // Reads whether toolbar icon number icon is shown; the int is cast because icons is indexed by
    // size_t.
    bool shown(int icon) const { return m.icons[size_t(icon)].shown; }
};

// Only files with the upper-case prefix and a three-digit number become views. A name made of
// letters, a different file name and a lower-case copy of a real view's name are all left out, so
// only 000 and 003 remain.
TEST_F(ViewOverviewTest, PreviewsAreTheViewFilesInNameOrderDecodedSmall) {
    Views({"003", "000"});
    WriteIni("x", "[INFO]\nANSICHT=keine\n");
    ASSERT_TRUE(kvztest::WriteAll(file("Notes.INI"), "[INFO]\r\nANSICHT=Notiz\r\n"));
    ASSERT_TRUE(kvztest::WriteAll(file("bild001.ini"), "[INFO]\r\nANSICHT=klein\r\n"));
    editor.CreateViewPreviews();
    EXPECT_EQ(numbers(m.thumbs), (QStringList{"000", "003"}));
    EXPECT_EQ(numbers(m.strip), (QStringList{"000", "003"}));
    EXPECT_EQ(m.thumbs[1].name, "V003");
    // With two views the first cell is the same as the first cell ViewFiles::Arrange gives for up
    // to three views in 880x600, and the picture is scaled to exactly that size.
    EXPECT_EQ(m.thumbs[0].rect, QRectF(22, 15, 396, 270));
    EXPECT_EQ(m.thumbs[0].picture.size(), QSize(396, 270));
    EXPECT_EQ(m.strip[0].picture.size(), ViewEditor::kStripSize);
    // Strip entries are stacked 1155 high with 75 between them. The second entry therefore starts
    // at 75 + 1155 + 75 = 1305.
    EXPECT_EQ(m.strip[1].rect, QRectF(120, 75 + 1155 + 75, 1545, 1155));
    EXPECT_FALSE(m.strip[0].visible);

    // A view gone from the folder goes at the next rebuild.
    QFile::remove(file("BILD003.INI"));
    // Removing only the description is enough to drop the view, so a view is listed by its
    // description file.
    editor.CreateViewPreviews();
    EXPECT_EQ(numbers(m.thumbs), QStringList{"000"});
    EXPECT_EQ(m.strip.size(), 1u);

    // A description without its bitmap: reported, the rest goes on.
    WriteIni("005", "[INFO]\nANSICHT=ohne\n");
    // A description whose bitmap is missing is still listed, with a null picture. It also produces
    // exactly one report from CreateViewPreviews, and the listing still goes on.
    editor.CreateViewPreviews();
    EXPECT_EQ(numbers(m.thumbs), (QStringList{"000", "005"}));
    EXPECT_TRUE(m.thumbs[1].picture.isNull());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].procedure, "CreateViewPreviews");
}

// For one to three views the grid has two columns of 396x270 cells. Horizontally that is 22 + 396
// + 44 + 396 + 22 = 880, and vertically the rows start at 15 and 315, so two rows fill 600. With
// four views it switches to three columns of 264x180, with rows at 10 and 210.
TEST_F(ViewOverviewTest, TheGridOfTheOverview) {
    const QSize size(880, 600);
    EXPECT_TRUE(ViewFiles::Arrange(0, size).empty());
    EXPECT_EQ(ViewFiles::Arrange(1, size), (std::vector<QRect>{{22, 15, 396, 270}}));
    EXPECT_EQ(ViewFiles::Arrange(3, size), (std::vector<QRect>{{22, 15, 396, 270}, {462, 15, 396, 270}, {22, 315, 396, 270}}));
    const std::vector<QRect> four = ViewFiles::Arrange(4, size);
    EXPECT_EQ(four, (std::vector<QRect>{{14, 10, 264, 180}, {307, 10, 264, 180}, {600, 10, 264, 180}, {14, 210, 264, 180}}));
    EXPECT_EQ(ViewFiles::ThumbnailSize(4, size), QSize(264, 180));
    // However many views there are, each one still gets a cell; fifty views give fifty rectangles.
    EXPECT_EQ(ViewFiles::Arrange(50, size).size(), 50u);
}

TEST_F(ViewOverviewTest, NamesAreTakenExactlyAndAReloadFindsItsView) {
    Views({"000", "001"});
    editor.CreateViewPreviews();
    // Name lookup is exact and case-sensitive, so "v001" is not found. The empty name is reported
    // as existing, as this check requires.
    EXPECT_TRUE(editor.IsViewExisting("V001"));
    EXPECT_FALSE(editor.IsViewExisting("v001"));
    EXPECT_TRUE(editor.IsViewExisting(""));
    const QImage before = m.thumbs[1].picture;
    // A name that matches no view leaves every thumbnail as it was.
    editor.ViewReload(QStringLiteral("nobody"));
    EXPECT_EQ(m.thumbs[1].picture, before);
    WriteBitmap("001", QSize(120, 80), QColor(250, 10, 10));
    // A known name rereads that view's bitmap into both its thumbnail and its strip entry, as the
    // pixel checks that follow show.
    editor.ViewReload(QStringLiteral("V001"));
    EXPECT_NE(m.thumbs[1].picture, before);
    EXPECT_EQ(m.thumbs[1].picture.pixelColor(5, 5), QColor(250, 10, 10));
    EXPECT_EQ(m.strip[1].picture.pixelColor(5, 5), QColor(250, 10, 10));
}

TEST_F(ViewOverviewTest, EditModeShowsTheCanvasOrTheOverviewAndLeavingAsks) {
    // Nothing to edit yet: the overview, with the editor's panels.
    EXPECT_TRUE(editor.SetConfig(true, false));
    EXPECT_TRUE(m.editMode);
    EXPECT_TRUE(m.overviewVisible);
    EXPECT_FALSE(m.canvasVisible);
    EXPECT_TRUE(m.frame1Visible && m.frame2Visible);
    // Icons 0, 1 and 8 are shown on the overview, while icons 2, 3 and 7 belong to the canvas
    // screen and stay hidden.
    EXPECT_TRUE(shown(0) && shown(1) && shown(8));
    EXPECT_FALSE(shown(2) || shown(3) || shown(7));
    editor.SetConfig(false, false);
    EXPECT_FALSE(m.editMode);

    Views({"000", "001"});
    editor.LoadBild("001");
    animations = 0;
    // A switch to the mode already in force does nothing at all, so no slide animation starts.
    editor.SetConfig(false, false);  // already in run mode: nothing at all
    EXPECT_EQ(animations, 0);
    // With a view loaded, the editor shows the canvas and adds "-Setup" to the title. The value
    // labels show their zone number instead of a live value.
    editor.SetConfig(true, false);
    EXPECT_TRUE(m.canvasVisible);
    EXPECT_EQ(m.title, "V001-Setup");
    EXPECT_FALSE(shown(0) || shown(8));
    EXPECT_TRUE(shown(1) && shown(2) && shown(3) && shown(4) && shown(7));
    EXPECT_EQ(m.Value(1).caption, "1");

    // Leaving with changes, "Nein": the canvas is the file again.
    answer = 3;
    editor.MoveObject(Value(1), 50, 50);
    // Leaving the editor with unsaved moves asks the save question as a message of kind 2. With
    // "Nein" the canvas is reloaded from the file, so the label returns to 10,10.
    editor.SetConfig(false, false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Wollen Sie die vorgenommenen Änderungen speichern?");
    EXPECT_EQ(messages[0].kind, 2);
    EXPECT_EQ(m.Value(1).rect.topLeft(), QPointF(10, 10));
    EXPECT_FALSE(m.editMode);
    EXPECT_EQ(m.title, "V001");
    EXPECT_TRUE(shown(0) && shown(1));
    EXPECT_FALSE(shown(2) || shown(8));
    EXPECT_FALSE(m.trash.enabled || m.frame1Visible || m.frame2Visible);
    EXPECT_GT(animations, 0);

    // Without changes no question; the title is centred by the width it had
    // with "-Setup".
    editor.SetConfig(true, false);
    editor.SetConfig(false, false);
    EXPECT_EQ(messages.size(), 1u);
    // The title "V001-Setup" has 10 characters, which are counted as 10 × 15 twips each, giving
    // 1500. The centre is therefore (15270 − 1500) / 2 = 6885, so the "-Setup" width is still used
    // after the title has dropped it.
    EXPECT_EQ(m.titleLeft, (15270 - 10 * 10 * 15) / 2);
    // "Ja" stores it.
    answer = 1;
    editor.SetConfig(true, false);
    editor.MoveObject(Value(1), 50, 50);
    editor.SetConfig(false, false);
    // With "Ja" the moved label is written to the file, so the stored position becomes 50,50.
    EXPECT_TRUE(IniText("001").contains("X=50\r\nY=50\r\n"));

    // The views overview icon with "Nein" keeps the edited canvas.
    editor.SetConfig(true, false);
    editor.MoveObject(Value(1), 40, 40);
    answer = 3;
    // Going to the overview with "Nein" keeps the edited canvas in memory but leaves the file as
    // it was. This is why X=50 is still stored while the label sits at 40,40.
    editor.imgCmd_Click(2);
    EXPECT_TRUE(m.overviewVisible);
    EXPECT_EQ(m.Value(1).rect.topLeft(), QPointF(40, 40));
    EXPECT_TRUE(IniText("001").contains("X=50\r\n"));
    // The editor icon on the overview opens the chosen thumbnail's view.
    editor.imgCmd_Click(1);
    EXPECT_TRUE(m.overviewVisible);
    // Choosing the first thumbnail and then pressing the editor icon opens view 000 on the canvas.
    editor.imgView_MouseDown(1, 1);
    editor.imgCmd_Click(1);
    EXPECT_TRUE(m.canvasVisible);
    EXPECT_EQ(m.name, "V000");
    EXPECT_TRUE(shown(2));
    // Back to the main view from the editor.
    editor.imgCmd_Click(0);
    EXPECT_FALSE(m.editMode);
    EXPECT_EQ(ViewFile::NumberOfTag(m.tag), "000");
    EXPECT_TRUE(reports.empty());
}

// The gate records every level it is asked for and refuses each of them. It offers no login text
// and never changes the user level.
class DenyingGate : public UserAccount::AccessGate {
public:
    bool CheckLevel(int level) override {
        asked.push_back(level);
        return false;
    }
    QString GetLoginMsg(int&) override { return {}; }
    bool TryChangeUserLevel(int) override { return false; }
    std::vector<int> asked;
};

TEST_F(ViewOverviewTest, ToolbarCommandsOutsideAndInsideTheEditor) {
    Views({"000"});
    editor.LoadBild("000");
    DenyingGate gate;
    UserAccount::SetAccessGate(&gate);
    // Entering the editor asks the gate for level 3. When the gate refuses, the editor stays in
    // run mode.
    editor.imgCmd_Click(1);
    EXPECT_EQ(gate.asked, std::vector<int>{3});
    EXPECT_FALSE(m.editMode);
    UserAccount::SetAccessGate(nullptr);
    editor.imgCmd_Click(1);
    EXPECT_TRUE(m.editMode);

    // The quantity icons act on a chosen value label only.
    editor.SetFocus2(Value(1));
    editor.ShowContextMenu(Value(1), false);
    // With a value label chosen, icon 6 sets its quantity to 2 and shows "Stellgrad" both as its
    // tooltip and on the panel.
    editor.imgCmd_Click(6);
    EXPECT_EQ(m.Value(1).binding.what, 2);
    EXPECT_EQ(m.Value(1).toolTip, "Stellgrad");
    EXPECT_EQ(m.panel.action, "Stellgrad");
    EXPECT_EQ(m.Value(1).caption, "1");  // the editor keeps the zone number
    // After a touch area is created, icon 5 leaves the label's quantity at 2. This matches the
    // rule that quantity icons act only on a chosen value label.
    editor.CreateNewTouch(100, 100);
    editor.imgCmd_Click(5);
    EXPECT_EQ(m.Value(1).binding.what, 2);
    // Icon 99 has no command; the call carries no expectation beyond returning.
    editor.imgCmd_Click(99);

    // The import clears the choice and opens the import window.
    int imports = 0;
    // This hook counts how often the import window would open, so the test does not need to open
    // it.
    editor.services.importPictures = [&] { ++imports; };
    editor.imgCmd_Click(8);
    EXPECT_EQ(imports, 1);
    EXPECT_FALSE(m.focus);
    // Dropping icon 8 on the overview counts as an import, while dropping a thumbnail there does
    // not, so the count ends at 2.
    editor.picOverview_DragDrop(Icon(8));
    editor.picOverview_DragDrop(Thumb(1));
    EXPECT_EQ(imports, 2);

    // A press and release on an icon is its click; over another, nothing.
    editor.imgCmd_MouseDown(2, 1, 10, 10);
    editor.EndDrag();
    editor.imgCmd_DragDrop(3, Icon(2));
    EXPECT_TRUE(m.canvasVisible);
    editor.imgCmd_DragDrop(2, Icon(2));
    EXPECT_TRUE(m.overviewVisible);

    // The move and resize option.
    const struct {
        // In each row, the button is the mouse button released over Frame1, y is the release
        // height, and option is the kindOfAction expected afterwards. The rows show that a left
        // release at 900 gives 0 and at 901 gives 1, while a right release leaves the option
        // unchanged.
        int button;
        double y;
        int option;
    } ups[] = {{1, 900, 0}, {1, 901, 1}, {2, 100, 1}, {1, 0, 0}};
    for (const auto& u : ups) {
        editor.Frame1_MouseUp(u.button, u.y);
        EXPECT_EQ(m.kindOfAction, u.option) << u.y;
    }
}

TEST_F(ViewOverviewTest, TheScreenSwitchClearsTheChoiceAndMovesTheFrame) {
    Views({"000", "001"});
    editor.LoadBild("001");
    editor.SetConfig(true, false);
    editor.Element_MouseDown(Value(1), 1, 15, 15);
    editor.ShowContextMenu(Value(1), false);
    ASSERT_TRUE(m.panel.visible);
    // Switching to the overview screen hides the panel and the focus frame and clears the choice.
    // It also sets the panel to 2535 high without the overview frame and enables the trash.
    editor.SwitchWorkingPic2(false);
    EXPECT_FALSE(m.panel.visible);
    EXPECT_FALSE(m.focusVisible);
    EXPECT_TRUE(m.focusOnOverview);
    EXPECT_FALSE(m.focus);
    EXPECT_FALSE(m.panel.fraOverviewVisible);
    EXPECT_EQ(m.panel.height, 2535);
    EXPECT_TRUE(m.trash.enabled);
    // Thumbnails: a first press chooses, a second opens the panel; only the
    // left button drags.
    editor.imgView_MouseDown(2, 1);
    EXPECT_EQ(m.focus, Thumb(2));
    EXPECT_FALSE(m.panel.visible);
    editor.imgView_MouseDown(2, 1);
    EXPECT_TRUE(m.panel.visible);
    EXPECT_TRUE(m.panel.viewButtons);
    // Moving with button 2 held starts no drag, while moving with button 1 drags thumbnail 2.
    editor.imgView_MouseMove(2, 2);
    EXPECT_FALSE(m.dragging);
    editor.imgView_MouseMove(2, 1);
    EXPECT_EQ(m.dragging, Thumb(2));
    editor.EndDrag();
    editor.imgView_MouseDown(1, 1);
    EXPECT_EQ(m.focus, Thumb(1));
    // A click on the empty overview clears the choice of thumbnail.
    editor.picOverview_Click();
    EXPECT_FALSE(m.focus);
    // "Bearbeiten" shows the chosen view on the canvas.
    editor.imgView_MouseDown(2, 1);
    // "Bearbeiten" loads the chosen view onto the canvas in edit mode, so the label shows its zone
    // number, 1.
    editor.cmdEditView_Click();
    EXPECT_TRUE(m.canvasVisible);
    EXPECT_EQ(m.name, "V001");
    EXPECT_EQ(m.Value(1).caption, "1");
}

TEST_F(ViewOverviewTest, RenamingRefusesTakenNamesAndTheCanvasKeepsTheNewOne) {
    Views({"000", "001"});
    editor.LoadBild("001");
    editor.SetConfig(true, false);
    // View 001 is edited, and left unsaved for the overview.
    editor.MoveObject(Value(1), 30, 30);
    answer = 3;
    editor.imgCmd_Click(2);
    answer = 1;
    messages.clear();
    QStringList typed{"V000", "", "Kessel"};
    QStringList presets;
    // The keyboard stub records each preset and returns the next typed name. The three presets
    // show that every attempt starts again from the old name "V001".
    editor.services.keyboard = [&](const QString& prompt, const QString& preset, QString& result) {
        EXPECT_EQ(prompt, "Ansicht umbenennen");
        presets << preset;
        result = typed.takeFirst();
        return true;
    };
    editor.imgView_MouseDown(2, 1);
    editor.cmdRenameView_Click();
    // "V000" is taken, which gives the "Name existiert bereits." message, and the empty name gives
    // a second message. Only "Kessel" is accepted, and it is written to the thumbnail, the title
    // and the file.
    EXPECT_EQ(presets, (QStringList{"V001", "V001", "V001"}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Name existiert bereits.");
    EXPECT_EQ(m.thumbs[1].name, "Kessel");
    EXPECT_EQ(m.title, "Kessel");
    EXPECT_EQ(ViewFile::ReadName(file("BILD001.INI")), "Kessel");
    // The view on the canvas is the renamed one: saving it when the editor
    // is left keeps the new name.
    editor.imgCmd_Click(0);
    EXPECT_EQ(ViewFile::ReadName(file("BILD001.INI")), "Kessel");
    EXPECT_TRUE(IniText("001").contains("X=30\r\n"));

    // "Abbrechen" at a taken name, or a cancelled keyboard: nothing changes.
    editor.SetConfig(true, false);
    editor.imgCmd_Click(2);
    answer = 3;
    typed = QStringList{"V000"};
    editor.imgView_MouseDown(1, 1);
    // When the name is taken and the question is answered 3, the rename stops. A cancelled
    // keyboard stops it too, so view 000 keeps the name "V000".
    editor.cmdRenameView_Click();
    editor.services.keyboard = [](const QString&, const QString&, QString&) { return false; };
    editor.cmdRenameView_Click();
    EXPECT_EQ(ViewFile::ReadName(file("BILD000.INI")), "V000");
}

TEST_F(ViewOverviewTest, MakingAViewTheMainViewExchangesTheFilesAndTheCanvasFollows) {
    Views({"000", "001", "004"});
    // View 004 is edited and not yet saved when it becomes the main view.
    editor.LoadBild("004");
    editor.SetConfig(true, false);
    editor.MoveObject(Value(1), 33, 44);
    answer = 3;
    editor.imgCmd_Click(2);
    const QByteArray bmp000 = kvztest::ReadAll(file("BILD000.BMP")), bmp004 = kvztest::ReadAll(file("BILD004.BMP"));
    editor.imgView_MouseDown(3, 1);
    // Making view 004 the main view swaps both files of 000 and 004, with their contents
    // exchanged. The folder holds the same file names as before, and the thumbnails swap their
    // names.
    editor.cmdSetMainView_Click();
    EXPECT_EQ(ViewFile::ReadName(file("BILD000.INI")), "V004");
    EXPECT_EQ(ViewFile::ReadName(file("BILD004.INI")), "V000");
    EXPECT_EQ(kvztest::ReadAll(file("BILD000.BMP")), bmp004);
    EXPECT_EQ(kvztest::ReadAll(file("BILD004.BMP")), bmp000);
    EXPECT_EQ(files(), (QStringList{"BILD000.BMP", "BILD000.INI", "BILD001.BMP", "BILD001.INI", "BILD004.BMP", "BILD004.INI"}));
    EXPECT_EQ(numbers(m.thumbs), (QStringList{"000", "001", "004"}));
    EXPECT_EQ(m.thumbs[0].name, "V004");
    EXPECT_EQ(m.thumbs[2].name, "V000");
    EXPECT_EQ(m.focus, Thumb(3));
    EXPECT_TRUE(m.panel.setMainEnabled);
    // The canvas follows the exchange: the edited view is now tagged with the main view's bitmap.
    EXPECT_EQ(m.tag, file("BILD000.BMP"));
    // Leaving with "Ja" saves the edited view where its files now are.
    answer = 1;
    // Saving on leave writes the edits of the former 004 into 000, while 004 keeps the old main
    // view's positions.
    editor.SetConfig(false, false);
    EXPECT_TRUE(IniText("000").contains("ANSICHT=V004\r\n"));
    EXPECT_TRUE(IniText("000").contains("X=33\r\nY=44\r\n"));
    EXPECT_TRUE(IniText("004").contains("ANSICHT=V000\r\n"));
    EXPECT_TRUE(IniText("004").contains("X=10\r\nY=10\r\n"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(ViewOverviewTest, AnExchangeThatCannotBeCompletedChangesNothing) {
    // Records each file name with a hash of its contents, so comparing two lists detects any file
    // added, removed or changed.
    const auto before = [&] {
        QStringList l;
        for (const QString& f : files())
            l << f + "=" + QString::number(qHash(kvztest::ReadAll(file(f))));
        return l;
    };
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"main bitmap missing", [&] { QFile::remove(file("BILD000.BMP")); }},
        {"bitmap of the view missing", [&] { QFile::remove(file("BILD004.BMP")); }},
        {"temporary file left", [&] { kvztest::WriteAll(file("BILD---.INI"), "x"); }},
        // The last renames find their name taken: everything goes back.
        {"target taken", [&] {
             // The real bitmap is renamed to lower case and a directory takes its upper-case name.
             // Any rename back onto that name then fails partway through the exchange.
             QFile::rename(file("BILD004.BMP"), file("bild004.bmp"));
             QDir().mkpath(file("BILD004.BMP"));
         }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh folder with only views 000 and 004.
        QDir(pics).removeRecursively();
        QDir().mkpath(pics);
        Views({"000", "004"});
        c.arrange();
        const QStringList state = before();
        editor.SetConfig(true, true);
        editor.imgCmd_Click(2);
        messages.clear();
        // The last thumbnail is the one chosen for the exchange, whatever views are listed.
        const ElementRef chosen = Thumb(int(m.thumbs.size()));
        editor.imgView_MouseDown(chosen.index, 1);
        const QString name = m.Thumb(chosen.index).name;
        editor.cmdSetMainView_Click();
        // A failed exchange leaves every file exactly as it was. It shows one message of kind 3,
        // keeps the thumbnail's name and leaves the button enabled.
        EXPECT_EQ(before(), state) << c.what;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_TRUE(messages[0].text.startsWith("Die Hauptansicht wurde nicht gewechselt.")) << c.what;
        EXPECT_EQ(messages[0].kind, 3);
        EXPECT_EQ(m.Thumb(chosen.index).name, name) << c.what;
        EXPECT_TRUE(m.panel.setMainEnabled);
        editor.SetConfig(false, true);
    }
}

TEST_F(ViewOverviewTest, AnExchangeCutOffAfterAnyStepLeavesTheOldOrTheNewMainView) {
    // The station is killed after rename k of the six; the next showing of
    // the main view (the tool's load) finds what it left.
    const auto cutOffAfter = [&](int k) {
        // The exchange runs in a child process with no file size limit. The step hook ends that
        // process with _exit after step k, with no cleanup, so the parent finds the files as that
        // step left them.
        filelimit::InChild(RLIM_INFINITY, [&] {
            ViewFiles::SetSwapStepHook([k](int step) {
                if (step == k)
                    ::_exit(0);
            });
            QString failure;
            ViewFiles::SwapMainView(pics, "004", failure);
            return QByteArray();
        });
    };
    // The exchange is cut off after each of its six steps, one step per round.
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        QDir(pics).removeRecursively();
        QDir().mkpath(pics);
        Views({"000", "001", "004"});
        const QByteArray bmp000 = kvztest::ReadAll(file("BILD000.BMP"));
        const QByteArray bmp004 = kvztest::ReadAll(file("BILD004.BMP"));
        const QStringList all = files();
        cutOffAfter(k);
        // After step 2 neither file of the main view exists.
        if (k == 2)  // the state the station used to start with: no main view
            EXPECT_FALSE(QFile::exists(file("BILD000.BMP")) || QFile::exists(file("BILD000.INI")));
        // Clearing the cache makes the next load read the files left on disk, not descriptions
        // kept from before the cut.
        IniFile::ClearCache();
        messages.clear();
        // The load of 000 restores a whole state. Cut off before step 6, it brings back the old
        // main view; after step 6 the new one stays. Either way it leaves the same file names and
        // shows no message.
        editor.LoadBild("000");
        const bool complete = k == 6;
        EXPECT_EQ(m.name, complete ? "V004" : "V000");
        EXPECT_EQ(ViewFile::ReadName(file("BILD004.INI")), complete ? "V000" : "V004");
        EXPECT_EQ(kvztest::ReadAll(file("BILD000.BMP")), complete ? bmp004 : bmp000);
        EXPECT_EQ(kvztest::ReadAll(file("BILD004.BMP")), complete ? bmp000 : bmp004);
        EXPECT_EQ(files(), all);
        EXPECT_TRUE(messages.empty());

        // And the next exchange works.
        QString failure;
        // A later exchange still succeeds. After a completed cut it swaps the views back, so 000
        // is named "V000" again.
        EXPECT_TRUE(ViewFiles::SwapMainView(pics, "004", failure)) << failure.toStdString();
        EXPECT_EQ(ViewFile::ReadName(file("BILD000.INI")), complete ? "V000" : "V004");
        EXPECT_EQ(files(), all);
    }

    // Files of the exchange removed by hand meanwhile: nothing is guessed,
    // the operator hears of it, and no exchange starts over it.
    QDir(pics).removeRecursively();
    QDir().mkpath(pics);
    Views({"000", "004"});
    cutOffAfter(3);
    // Removing BILD---.INI after a cut at step 3 leaves files the load does not sort out by
    // itself.
    QFile::remove(file("BILD---.INI"));
    messages.clear();
    editor.LoadBild("000");
    // The load gives exactly one message, about the interrupted exchange. A new exchange is then
    // refused, and its failure text names BILD---.XCH.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith("Ein unterbrochener Wechsel der Hauptansicht")) << messages[0].text.toStdString();
    QString failure;
    EXPECT_FALSE(ViewFiles::SwapMainView(pics, "004", failure));
    EXPECT_TRUE(failure.contains("BILD---.XCH")) << failure.toStdString();
}

TEST_F(ViewOverviewTest, DeletingAViewRemovesExactlyItsTwoFiles) {
    Views({"000", "001", "003", "007"});
    // A backup file with the same number checks that deleting a view removes only its INI and BMP.
    ASSERT_TRUE(kvztest::WriteAll(file("BILD003.BAK"), "keep"));
    editor.SetConfig(true, false);
    const std::vector<Thumbnail> stripBefore = m.strip;
    editor.imgView_MouseDown(3, 1);
    // Dropping thumbnail 3 on the trash asks before deleting. The remaining thumbnails are laid
    // out on the grid again, so the third one moves to 22,315.
    editor.imgHlp_DragDrop(0, Thumb(3));
    EXPECT_EQ(messages.back().text, "Wollen Sie wirklich diese Ansicht löschen?");
    EXPECT_FALSE(QFile::exists(file("BILD003.INI")));
    EXPECT_FALSE(QFile::exists(file("BILD003.BMP")));
    EXPECT_TRUE(QFile::exists(file("BILD003.BAK")));
    EXPECT_EQ(numbers(m.thumbs), (QStringList{"000", "001", "007"}));
    EXPECT_EQ(numbers(m.strip), (QStringList{"000", "001", "007"}));
    // The strip keeps its rectangle at each index, so 007 now sits where 003 was.
    EXPECT_EQ(m.strip[2].rect, stripBefore[2].rect);
    EXPECT_EQ(m.thumbs[2].rect, QRectF(22, 315, 396, 270));
    EXPECT_FALSE(m.focus);

    // "Nein": nothing goes.
    answer = 3;
    editor.imgHlp_DragDrop(0, Thumb(1));
    EXPECT_TRUE(QFile::exists(file("BILD000.INI")));
    // Files already gone: reported, and the thumbnails stay.
    answer = 1;
    QFile::remove(file("BILD007.INI"));
    QFile::remove(file("BILD007.BMP"));
    // When both files are already gone, the delete gives a DeleteView report with number 53 and
    // keeps all three thumbnails.
    editor.imgHlp_DragDrop(0, Thumb(3));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].procedure, "DeleteView");
    EXPECT_EQ(reports[0].number, 53);
    EXPECT_EQ(m.thumbs.size(), 3u);
}

TEST_F(ViewOverviewTest, AStepDownBelowTheEditorsLevelLeavesItWithoutSaving) {
    Views({"000"});
    editor.LoadBild("000");
    editor.SetConfig(true, false);
    editor.MoveObject(Value(1), 200, 200);
    // Level 3 still allows the editor, but level 2 leaves it without asking. The file stays
    // untouched and the canvas is reloaded from it.
    editor.OnUserLevel(3);
    EXPECT_TRUE(m.editMode);
    const QByteArray stored = kvztest::ReadAll(file("BILD000.INI"));
    editor.OnUserLevel(2);
    EXPECT_FALSE(m.editMode);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(kvztest::ReadAll(file("BILD000.INI")), stored);
    EXPECT_EQ(m.Value(1).rect.topLeft(), QPointF(10, 10));
}

TEST_F(ViewOverviewTest, SlideStepsMoveEachIconToItsPlaceInOneStep) {
    // The picture screen of the editor: icons 1 to 7 shown.
    std::vector<SlideSteps::Slider> icons(9);
    for (int i = 0; i < 9; ++i)
        icons[size_t(i)] = {i >= 1 && i <= 7, true, false, 15270, 600};
    // A single call moves each shown icon straight to its place and returns true. Hidden icons go
    // to 15270, and the next call returns false because nothing moves.
    EXPECT_TRUE(SlideSteps::MainMenu(icons, 14625, 15270));
    // The shown icons line up 760 twips apart, from 9050 up to 13610.
    const int lefts[] = {15270, 9050, 9810, 10570, 11330, 12090, 12850, 13610, 15270};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(icons[size_t(i)].pos, lefts[i]) << i;
        EXPECT_EQ(icons[size_t(i)].enabled, i >= 1 && i <= 7) << i;
    }
    EXPECT_FALSE(SlideSteps::MainMenu(icons, 14625, 15270));
    // Run mode: icons 0 and 1; the others leave and hide on arrival.
    for (int i = 0; i < 9; ++i)
        icons[size_t(i)].flag = i <= 1;
    // In run mode icons 0 and 1 take the two right-most places, 12850 and 13610. Icon 7 stays
    // visible while it leaves.
    EXPECT_TRUE(SlideSteps::MainMenu(icons, 14625, 15270));
    EXPECT_EQ(icons[1].pos, 13610);
    EXPECT_EQ(icons[0].pos, 12850);
    EXPECT_TRUE(icons[7].visible);
    icons[7].pos = 15267;  // 3 twips from its place: moved, no move reported
    EXPECT_FALSE(SlideSteps::MainMenu(icons, 14625, 15270));
    EXPECT_EQ(icons[7].pos, 15270);
    EXPECT_FALSE(icons[7].visible);

    // The trash: 500 twips above the canvas's bottom, at most at 9100.
    std::vector<SlideSteps::Slider> trash{{true, false, true, 11520, 480}};
    // The trash's bottom edge sits 500 above the canvas's bottom: 6000 + 1000 − 500 = 6500. Its
    // position is that edge minus its 480 size, which gives 6020.
    EXPECT_TRUE(SlideSteps::ToolMenu(trash, 1000, 6000, 11520));
    EXPECT_EQ(trash[0].pos, 6020);
    EXPECT_TRUE(trash[0].visible);
    // Here the canvas bottom is 8700 + 900 = 9600, so the edge would be 9100 and the cap has no
    // effect. The position is 9100 − 480 = 8620.
    EXPECT_TRUE(SlideSteps::ToolMenu(trash, 900, 8700, 11520));
    EXPECT_EQ(trash[0].pos, 8620);
    // Once its flag is cleared, the trash goes back to 11520.
    trash[0].flag = false;
    EXPECT_TRUE(SlideSteps::ToolMenu(trash, 900, 8700, 11520));
    EXPECT_EQ(trash[0].pos, 11520);

    // The picture is centred as (14625 − 9000) / 2, truncated to 2812. With the flag set it stands
    // 650 further right, at 3462.
    EXPECT_EQ(SlideSteps::PictureLeft(14625, 9000, false), 2812);
    EXPECT_EQ(SlideSteps::PictureLeft(14625, 9000, true), 3462);
}

}  // namespace
