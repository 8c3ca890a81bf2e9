// The screenshot window: file names and numbers, the choice of the
// removable volume, the saved file, and the printed page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TouchTestSupport.h"
#include "frame/ToolPaths.h"
#include "frame/PleaseWait.h"
#include "platform/Drucker.h"
#include "platform/System.h"
#include "platform/Volumes.h"
#include "touch/Screenshot.h"
#include "touch/frmSnapper3.h"

namespace {

// The base name is the tool name, " Screenshot " and the date as yyyyMMdd, so 5 March 2024 gives
// 20240305. The file name adds " (n).jpg". Slashes in the tool name become underscores, while the
// dots are kept.
TEST(ScreenshotNames, BaseNameAndFileName) {
  touchtest::SetUpStation(1);
  const QString base = Screenshot::BaseName("STANDARD", QDate(2024, 3, 5));
  EXPECT_EQ(base, "STANDARD Screenshot 20240305");
  EXPECT_EQ(Screenshot::FileName(base, 3), "STANDARD Screenshot 20240305 (3).jpg");
  // A tool name never leads out of the folder.
  EXPECT_EQ(Screenshot::BaseName("../x/y", QDate(2024, 3, 5)), ".._x_y Screenshot 20240305");
}

// Each row of the running-number table holds existing file names and the number NextNumber must
// return. The base defaults to the STANDARD base, so only the rows with a different tool need to
// give it.
struct NumberCase {
  const char* name;
  QStringList files;
  int next;
  QString base = "STANDARD Screenshot 20240305";
};

// NextNumber returns one more than the highest number in the first parenthesis after the base,
// taken over the matching .jpg names with the extension in any letter case, or 1 when there are
// none. For example, 1, 2 and 7 give 8. A parenthesis without digits counts as 0, and a name for
// another day or tool is left out.
TEST(ScreenshotNames, RunningNumberTable) {
  const QString b = "STANDARD Screenshot 20240305";
  const NumberCase cases[] = {
      {"first of the day", {}, 1},
      {"after 1, 2 and 7", {b + " (1).jpg", b + " (2).jpg", b + " (7).jpg"}, 8},
      {"a name without parenthesis is ignored", {b + ".jpg", b + " (2).jpg"}, 3},
      {"no digits count 0", {b + " (x).jpg"}, 1},
      {"letter case of the extension", {b + " (4).JPG"}, 5},
      {"other days and tools do not count", {"STANDARD Screenshot 20240304 (9).jpg", "OTHER Screenshot 20240305 (9).jpg"}, 1},
      {"only the first parenthesis", {b + " (3) (12).jpg"}, 4},
      // The tool's own parenthesis does not count: else every picture of the
      // day got number 4 and overwrote the one before.
      {"parenthesis in the tool name", {"Form (3) Screenshot 20240305 (4).jpg"}, 5, "Form (3) Screenshot 20240305"},
      {"first of the day, tool with parenthesis", {}, 1, "Form (3) Screenshot 20240305"},
  };
  // The row name is streamed into the failure message, so a failing row names itself.
  for (const NumberCase& c : cases) EXPECT_EQ(Screenshot::NextNumber(c.files, c.base), c.next) << c.name;
}

// This overload reads the names from the folder, whose path must end with a slash. The .png with
// 40 and notes.txt are left out, so the highest .jpg number, 12, gives 13.
TEST(ScreenshotNames, RunningNumberFromTheFolder) {
  touchtest::SetUpStation(1);
  QTemporaryDir dir;
  const QString b = "T1 Screenshot 20240305";
  for (const QString& n : {b + " (1).jpg", b + " (12).jpg", QString("notes.txt"), b + " (40).png"}) {
    QFile f(dir.filePath(n));
    // Opening for writing creates an empty file. Only the name matters, and the QFile closes when
    // it goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(Screenshot::NextNumber(dir.path() + "/", b), 13);
}

// The arguments are the printable width and height, the picture's width and height, and the left
// and top origin. The factor is the smallest of A / w, B / h and 4. For example, 100 / 50 = 2
// against 100 / 10 = 10 gives 2. In the first row, 247 / 43.35 ≈ 5.7 and 170 / 32.51 ≈ 5.2, so the
// cap of 4 applies.
TEST(ScreenshotPrint, PictureFitsThePrintableArea) {
  struct Case {
    double A, B, w, h, factor;
  } cases[] = {
      {247.0, 170.0, 43.35, 32.51, 4.0},    // 1024 x 768 at 600 dpi: at most 4 times
      {100.0, 100.0, 50.0, 10.0, 2.0},      // limited by the width, not the height
      {100.0, 30.0, 10.0, 20.0, 1.5},       // limited by the height
      {247.0, 170.0, 400.0, 300.0, 170.0 / 300.0},
  };
  for (const Case& c : cases) {
    const Screenshot::Placement p = Screenshot::PrintPlacement(c.A, c.B, c.w, c.h, 20, 30);
    EXPECT_NEAR(p.factor, c.factor, 1e-9);
    EXPECT_LE(p.rect.width(), c.A + 1e-9);
    EXPECT_LE(p.rect.height(), c.B + 1e-9);
    EXPECT_GE(p.rect.left(), 20);
    EXPECT_LE(p.rect.right(), 20 + c.A + 1);
    EXPECT_GE(p.rect.top(), 30);
    EXPECT_LE(p.rect.bottom(), 30 + c.B + 1);
  }
  // At a factor of 2 the picture is 100 × 20, so it fills the width. The spare height of 100 − 20
  // = 80 is split evenly, which puts the top at 30 + 40.
  const Screenshot::Placement p = Screenshot::PrintPlacement(100, 100, 50, 10, 20, 30);
  EXPECT_EQ(p.rect, QRectF(20, 30 + 40, 100, 20));
}

// Removable volumes from temporary folders: a drive without medium first.
class Volumes_ : public ::testing::Test {
 protected:
  // The first removable root is a subfolder that was never created, so FindTargetFolder has to
  // reject it and move on to the stick's root. The fixed volume comes first in the table.
  void SetUp() override {
    touchtest::SetUpStation(1);
    ASSERT_TRUE(fixed.isValid() && stick.isValid());
    Volumes::SetTable(QList<Volume>{
        {fixed.path() + "/", "/dev/sda1", "ext4", VolumeKind::Fixed},
        {stick.path() + "/nomedium/", "/dev/sdb", "vfat", VolumeKind::Removable},
        {stick.path() + "/", "/dev/sdc1", "vfat", VolumeKind::Removable},
    });
  }
  // Resets the volume table with std::nullopt, then checks that touchtest recorded no failures
  // during the test.
  void TearDown() override {
    Volumes::SetTable(std::nullopt);
    EXPECT_TRUE(touchtest::Failures().isEmpty());
  }
  // Members are built in declaration order and base before derived. So the application exists
  // before the temporary folders and before the QWidget of SnapperWindow.
  QApplication& app = touchtest::App();  // before any widget of a derived fixture
  QTemporaryDir fixed, stick;
};

// The callback receives each removable root in table order and never the fixed one. The folder is
// created under the first root that is accepted. With no removable volume at all, the result is an
// empty string.
TEST_F(Volumes_, FirstWritableRemovableVolumeReceivesTheFile) {
  QStringList checked;
  const QString folder = Screenshot::FindTargetFolder([&](const QString& root) { checked << root; });
  EXPECT_EQ(checked, QStringList({stick.path() + "/nomedium/", stick.path() + "/"}));
  EXPECT_EQ(folder, stick.path() + "/Tolvex 2/Screenshots/");
  EXPECT_TRUE(QDir(folder).exists());
  Volumes::SetTable(QList<Volume>{{fixed.path() + "/", "/dev/sda1", "ext4", VolumeKind::Fixed}});
  EXPECT_EQ(Screenshot::FindTargetFolder(), "");
}

// The whole save path through the window.
class SnapperWindow : public Volumes_ {
 protected:
  // The handlers are called here from outside any event loop: what they
  // leave queued, the closed window's deletion included, is delivered now.
  static void settle() {
    // Runs the posted handlers first. The deferred deletes they post are then sent directly, which
    // is what turns the QPointer guards in the tests to null.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void SetUp() override {
    Volumes_::SetUp();
    // Most tests here open the window with a zero step interval. The fade-in test sets 1 only
    // while it calls Open.
    ExtWindowStyle::SetStepInterval(0);
    // The tool name is used in expectedFile and in the header of the printed page.
    ActiveToolName = "STANDARD";
    main.resize(1024, 768);
    main.move(0, 0);
    // Open places the window ten pixels left of this button, at 600 − 10, and lines up its frame
    // bottom with the main window's frame bottom.
    button = new QPushButton("Snap", &main);
    button->setGeometry(600, 700, 80, 40);
    main.show();
    // Counts the captures and records whether the snapper window was still visible at that moment.
    // It returns an image of the requested size filled with one green. The saved JPEG is then
    // checked for green near 200.
    Screenshot::SetGrabber([this](const QSize& size) {
      ++grabs;
      snapperVisibleAtGrab = frmSnapper3::current() && frmSnapper3::current()->isVisible();
      QImage img(size, QImage::Format_RGB32);
      img.fill(QColor(10, 200, 30));
      return img;
    });
    // Records every message and answers with the oldest queued function, or with 1 when the queue
    // is empty.
    modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& r) -> int16_t {
      messages << r;
      return answers.isEmpty() ? 1 : answers.takeFirst()(r);
    });
  }
  // The grabber and the answer provider are cleared before the base teardown resets the volume
  // table and checks for failures.
  void TearDown() override {
    Screenshot::SetGrabber({});
    modHinweis::SetAnswerProvider({});
    Volumes_::TearDown();
  }
  // Uses today's date because the window names the file by the current date. The n argument is the
  // running number.
  QString expectedFile(int n) const {
    return stick.path() + "/Tolvex 2/Screenshots/" +
           Screenshot::FileName(Screenshot::BaseName("STANDARD", QDate::currentDate()), n);
  }

  QWidget main;
  QPushButton* button = nullptr;
  int grabs = 0;
  // Starts true, so the check for false only passes once the grabber has run while the window was
  // hidden.
  bool snapperVisibleAtGrab = true;
  QList<modHinweis::MsgRequest> messages;
  QList<std::function<int16_t(const modHinweis::MsgRequest&)>> answers;
};

TEST_F(SnapperWindow, SaveWritesNumberedJpegsAndClosesTheWindow) {
  frmSnapper3* w = frmSnapper3::Open(button, &main);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(button->isVisible());
  EXPECT_EQ(frmSnapper3::Open(button, &main), w);  // only one window at a time
  EXPECT_EQ(w->x(), main.geometry().left() + 600 - 10);
  EXPECT_EQ(w->frameGeometry().bottom(), main.frameGeometry().bottom());
  EXPECT_EQ(w->cmdSaveScreenshot()->text(), "Speichern ...");
  QPointer<frmSnapper3> guard(w);
  // The click hides the window, takes one capture, writes file (1) into the stick's screenshots
  // folder and reports the folder and file name as a kind-4 message. It then closes the window,
  // which shows the button again.
  w->cmdSaveScreenshot_Click();
  settle();
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(grabs, 1);
  EXPECT_FALSE(snapperVisibleAtGrab);
  ASSERT_TRUE(QFile::exists(expectedFile(1)));
  const QImage saved(expectedFile(1));
  // The grabber is asked for the size of the screen's geometry.
  EXPECT_EQ(saved.size(), main.screen()->geometry().size());
  EXPECT_NEAR(saved.pixelColor(5, 5).green(), 200, 8);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].kind, 4);
  EXPECT_EQ(messages[0].text, LNG_Main::GetText(1061) + stick.path() + "/Tolvex 2/Screenshots/" +
                                   LNG_Main::GetText(1069) + QFileInfo(expectedFile(1)).fileName());
  EXPECT_FALSE(frmMeldung::IsLoaded() && frmMeldung::Get().isVisible());

  // The folder now holds (1), so NextNumber gives the second save number 2.
  frmSnapper3::Open(button, &main)->cmdSaveScreenshot_Click();
  settle();
  EXPECT_TRUE(QFile::exists(expectedFile(2)));
}

TEST_F(SnapperWindow, SearchAgainSavesThePictureTakenBefore) {
  // Keeps the fixture's volume table so that the answer can restore it.
  const auto table = Volumes::List();
  Volumes::SetTable(QList<Volume>{});
  // The first message asks for a volume and offers two buttons. The answer restores the table
  // before returning 1, so the window searches again and finds the stick.
  answers << [&](const modHinweis::MsgRequest& r) -> int16_t {
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.text, LNG_Main::GetText(1059));
    EXPECT_EQ(r.buttons, QStringList({LNG_Main::GetText(1060), TextCancel}));
    Volumes::SetTable(table);  // the stick is plugged in now
    return 1;
  };
  frmSnapper3::Open(button, &main)->cmdSaveScreenshot_Click();
  settle();
  // There is only one capture: the picture taken before the question is the one saved. The two
  // messages are the question and the success report.
  EXPECT_EQ(grabs, 1);
  EXPECT_TRUE(QFile::exists(expectedFile(1)));
  EXPECT_EQ(messages.size(), 2);
}

TEST_F(SnapperWindow, CancelWithoutVolumeSavesNothing) {
  Volumes::SetTable(QList<Volume>{});
  // Answer 2 to the volume question ends the save. The window still closes, and no screenshots
  // folder is created on the stick.
  answers << [](const modHinweis::MsgRequest&) -> int16_t { return 2; };
  QPointer<frmSnapper3> w = frmSnapper3::Open(button, &main);
  w->cmdSaveScreenshot_Click();
  settle();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(messages.size(), 1);
  EXPECT_FALSE(QDir(stick.path() + "/Tolvex 2").exists());
}

TEST_F(SnapperWindow, FailedCaptureIsReported) {
  // An empty QImage from the grabber leads to a single kind-3 message with text 1068.
  Screenshot::SetGrabber([](const QSize&) { return QImage(); });
  frmSnapper3::Open(button, &main)->cmdSaveScreenshot_Click();
  settle();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].text, LNG_Main::GetText(1068));
  EXPECT_EQ(messages[0].kind, 3);
}

// A printer that records what is drawn on an A4 landscape page.
class RecordingSurface : public PrinterSurface {
 public:
  QStringList texts;
  QList<QLineF> lines;
  bool ended = false, killed = false;
  void KillDoc() override { killed = true; }
  void NewPage() override {}
  void EndDoc() override { ended = true; }
  void SetOrientation(int o) override { orientation = o; }
  int Orientation() const override { return orientation; }
  void SetColorMode(int) override {}
  int ColorMode() const override { return 2; }
  // The printable area is 287 × 200 units, and the paper is 297 × 210 mm given in twips at 1440
  // per inch: 297 / 25.4 × 1440 ≈ 16838.
  double ScaleWidth() const override { return 287; }
  double ScaleHeight() const override { return 200; }
  double PaperWidthTwips() const override { return 297 / 25.4 * 1440; }
  double PaperHeightTwips() const override { return 210 / 25.4 * 1440; }
  double PhysicalOffsetX() const override { return 5; }
  double PhysicalOffsetY() const override { return 5; }
  void SetFontBold(bool b) override { bold = b; }
  void SetFontSize(double p) override { size = p; }
  void SetFontItalic(bool i) override { italic = i; }
  double FontSize() const override { return size; }
  bool FontBold() const override { return bold; }
  bool FontItalic() const override { return italic; }
  // Text is measured as two units per character and 0.4 × the font size high.
  double TextWidth(const QString& t) const override { return t.size() * 2.0; }
  double TextHeight(const QString&) const override { return size * 0.4; }
  void Line(double x1, double y1, double x2, double y2) override { lines << QLineF(x1, y1, x2, y2); }

 protected:
  // Only the text is recorded, so the test checks the order of the strings but not where they are
  // placed.
  void DrawText(double, double, const QString& t) override { texts << t; }

 private:
  int orientation = 1;
  double size = 10;
  bool bold = false, italic = false;
};

class RecordingPictures : public Screenshot::PicturePrinter {
 public:
  // The 600 dpi is what turns the screen's pixel width into millimetres for the placement: w ×
  // 25.4 / 600.
  double dotsPerInch() const override { return 600; }
  void paintPicture(const QImage& img, const QRectF& mm) override {
    // Raising error 57 here stands in for a printer failure. The window must then call KillDoc and
    // report text 1067 followed by the error text.
    if (fail) ErrPtnr::Raise(57, "paper jam");
    size = img.size();
    rect = mm;
  }
  bool fail = false;
  QSize size;
  QRectF rect;
};

TEST_F(SnapperWindow, PrintFitsThePictureBelowTheHeader) {
  auto surface = std::make_unique<RecordingSurface>();
  RecordingSurface* s = surface.get();
  Drucker::SetSurface(std::move(surface));
  Drucker::SetPrinterSource([] { return QStringList{"Recorder"}; });
  RecordingPictures pictures;
  Screenshot::SetPicturePrinter(&pictures);

  QPointer<frmSnapper3> w = frmSnapper3::Open(button, &main);
  EXPECT_TRUE(w->cmdPrintScreenshot()->isEnabled());
  w->cmdPrintScreenshot_Click();
  settle();
  EXPECT_TRUE(w.isNull());
  // The surface starts in orientation 1, and printing switches it to 2.
  EXPECT_EQ(s->Orientation(), 2);
  ASSERT_EQ(s->texts.size(), 2);
  EXPECT_EQ(s->texts[0], LNG_Main::GetText(1063) + "STANDARD");
  EXPECT_TRUE(s->texts[1].startsWith(LNG_Main::GetText(1064)));
  EXPECT_TRUE(s->texts[1].endsWith(LNG_Main::GetText(1065)));
  ASSERT_EQ(s->lines.size(), 1);
  EXPECT_TRUE(s->ended);
  const QSize screen = main.screen()->geometry().size();
  EXPECT_EQ(pictures.size, screen);
  // Inside the space between the margins and below the header.
  const double A = 287 - PrintLayout.MarginLeft - PrintLayout.MarginRight;
  EXPECT_GE(pictures.rect.left(), PrintLayout.LeftLine());
  EXPECT_LE(pictures.rect.right(), PrintLayout.LeftLine() + A + 1);
  EXPECT_LE(pictures.rect.bottom(), PrintLayout.BottomLine(200) + 1);
  EXPECT_GT(pictures.rect.top(), s->lines[0].y1());
  // The picture's scale is checked only against the width limit: it is the smaller of 4 and A
  // divided by the picture's width in millimetres.
  EXPECT_NEAR(pictures.rect.width() / (screen.width() * 25.4 / 600), std::min(4.0, A / (screen.width() * 25.4 / 600)), 1e-6);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].text, LNG_Main::GetText(1066));
  EXPECT_EQ(messages[0].buttons, QStringList({"", "OK", ""}));

  // A failure while printing cancels the job and says why.
  pictures.fail = true;
  messages.clear();
  frmSnapper3::Open(button, &main)->cmdPrintScreenshot_Click();
  settle();
  EXPECT_TRUE(s->killed);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].kind, 3);
  EXPECT_EQ(messages[0].text, LNG_Main::GetText(1067) + "paper jam");

  Screenshot::SetPicturePrinter(nullptr);
  Drucker::SetPrinterSource({});
  Drucker::SetSurface(nullptr);
}

// The fades let events through: a touch on the window while it still fades in
// runs its action there, and the window must survive until its own
// procedures have returned.
TEST_F(SnapperWindow, ActionDuringTheFadeInClosesSafely) {
  struct Case {
    const char* name;
    bool save;
  } cases[] = {{"close", false}, {"save", true}};
  for (const Case& c : cases) {
    ExtWindowStyle::SetStepInterval(1);
    bool acted = false;
    // The interval of 1 lets this zero-time timer fire while Open is still fading the window in.
    // It clicks close or save on the visible snapper.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<frmSnapper3*>(w); s && s->isVisible()) {
          acted = true;
          QTest::mouseClick(c.save ? s->cmdSaveScreenshot() : s->Command2(), Qt::LeftButton);
        }
    });
    QPointer<frmSnapper3> w = frmSnapper3::Open(button, &main);
    // Resets the interval before the checks, so the next case and the later settle run with the
    // setting the other tests use.
    ExtWindowStyle::SetStepInterval(0);
    EXPECT_TRUE(acted) << c.name;
    // When Open returns, the window that acted during its own fade-in is already deleted or
    // hidden.
    EXPECT_TRUE(w.isNull() || !w->isVisible()) << c.name;
    settle();
    EXPECT_TRUE(w.isNull()) << c.name;
    EXPECT_EQ(frmSnapper3::current(), nullptr) << c.name;
    EXPECT_TRUE(button->isVisible()) << c.name;
  }
  // Only the save case writes a file, so today's number 1 exists once both cases have run.
  EXPECT_TRUE(QFile::exists(expectedFile(1)));
}

TEST_F(SnapperWindow, RenderOnce) {
  frmSnapper3* w = frmSnapper3::Open(button, &main);
  // Writes the window's rendering to a PNG in the temp folder. The test only checks that the save
  // succeeds.
  EXPECT_TRUE(w->grab().save(QDir::temp().filePath("kvz_touch_snapper.png")));
  w->Command2_Click();
  settle();
  EXPECT_TRUE(button->isVisible());
}

}  // namespace
