// The tools page as the operator uses it: tiles, buttons, and a tool dragged
// from the tools list onto a drive tile, out to the memory stick and back.

#include "ToolsTestSupport.h"

#include "tools/TileListView.h"
#include "tools/ToolsPage.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>

#include <memory>

using namespace toolstest;

namespace {

class ToolsPageTest : public DrivesFixture {
protected:
    void SetUp() override {
        DrivesFixture::SetUp();
        MakeTool(WorkTools(), "STANDARD", {"SETTINGS.INI"});
        MakeTool(WorkTools(), "MOULD", {"parameter/ONE.rzp", "SETTINGS.INI", "PICS/BILD000.INI"});
        page = std::make_unique<ToolsPage>(model);
        page->show();
        model.SearchLogicalDrives();
    }
    // Drags the data over the view and drops it on the tile of the key
    // (empty: free space); it owns the drag data, as a QDrag does.
    void Drop(TileListView* view, QMimeData* dragData, const QString& key) {
        const std::unique_ptr<QMimeData> data(dragData);
        const QRect tile = view->TileRect(key);
        const QPoint at = key.isEmpty() ? QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2)
                                        : tile.center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
    }
    void Click(TileListView* view, const QString& key) {
        const QPoint at = view->TileRect(key).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &release);
    }
    std::unique_ptr<ToolsPage> page;
};

TEST_F(ToolsPageTest, AToolGoesToTheStickAndBackByDragAndDrop) {
    answers.onMessage = [](const modHinweis::MsgRequest&) -> int16_t { return 1; };
    TileListView* tools = page->lvwTools();
    TileListView* drives = page->lvwDrives();
    EXPECT_EQ(tools->allowedEffects(), ToolsModel::EffectCopyOrMove);
    EXPECT_EQ(drives->allowedEffects(), ToolsModel::EffectNone);
    EXPECT_FALSE(drives->TileRect(DriveKey(stick)).isEmpty());

    // Out to the stick.
    const QString mould = KeyOf(model.lvwTools, "MOULD");
    Drop(drives, model.lvwTools.DragData(mould), DriveKey(stick));
    EXPECT_TRUE(QFile::exists(StickTools() + "MOULD/parameter/ONE.rzp")) << answers.ReportsText();

    // Back from the stick onto the fixed drive, where the name is taken.
    Click(drives, DriveKey(stick));
    ASSERT_EQ(Texts(model.lvwTools), QStringList{"MOULD"});
    typed = {"MOULD FROM STICK"};
    Drop(drives, model.lvwTools.DragData(model.lvwTools.At(0).key), DriveKey(fixed));
    EXPECT_TRUE(answers.Asked(563));
    EXPECT_TRUE(QFile::exists(WorkTools() + "MOULD FROM STICK/parameter/ONE.rzp"));

    // A drop on free space does nothing.
    answers.messages.clear();
    Drop(drives, model.lvwTools.DragData(model.lvwTools.At(0).key), QString());
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

TEST_F(ToolsPageTest, ANewToolIsDrawnInItsDrivesGroup) {
    // One tool on the stick: a second one belongs beside it, in the stick's
    // group, not on a row of its own below the group.
    MakeTool(StickTools(), "EXPORT");
    model.SearchLogicalDrives();
    TileListView* tools = page->lvwTools();
    Click(page->lvwDrives(), DriveKey(stick));
    ASSERT_EQ(Texts(model.lvwTools), QStringList{"EXPORT"});
    const QRect first = tools->TileRect(model.lvwTools.At(0).key);

    typed = {"neu"};
    page->Button("cmdNewTool")->click();
    const QString key = KeyOf(model.lvwTools, "NEU");
    ASSERT_FALSE(key.isEmpty()) << answers.ReportsText();
    const QRect tile = tools->TileRect(key);
    EXPECT_EQ(tile.top(), first.top());
    EXPECT_GT(tile.left(), first.right());
}

TEST_F(ToolsPageTest, FramesAndButtonsFollowTheModel) {
    EXPECT_TRUE(page->fraToolOverview()->isVisible());
    EXPECT_FALSE(page->fraToolDetail()->isVisible());
    EXPECT_EQ(page->Button("cmdChange")->text(), LNG_Main::GetText(749));
    EXPECT_FALSE(page->Button("cmdImportDetail")->isVisible());
    // Both picture buttons show their drive and tool at the list's size.
    EXPECT_EQ(page->Button("cmdToolOverview")->iconSize(), QSize(32, 32));
    EXPECT_EQ(page->Button("cmdChange")->iconSize(), QSize(32, 32));

    model.lvwTools_ItemDblClick(KeyOf(model.lvwTools, "MOULD"));
    EXPECT_TRUE(page->fraToolDetail()->isVisible());
    EXPECT_FALSE(page->Button("cmdRenameDetail")->isEnabled());
    Click(page->lvwToolData(), model.lvwToolData.At(0).key);  // the process view
    EXPECT_FALSE(page->Button("cmdRenameDetail")->isEnabled());
    EXPECT_TRUE(page->Button("cmdCopyDetail")->isEnabled());
    EXPECT_TRUE(page->Button("cmdDeleteDetail")->isEnabled());

    page->Button("cmdCopyDetail")->click();
    EXPECT_TRUE(answers.Asked(600));
    page->Button("cmdToolOverview")->click();
    EXPECT_TRUE(page->fraToolOverview()->isVisible());
}

}  // namespace
