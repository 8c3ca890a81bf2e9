// The printer page with the PDF printer, and the maintenance functions with
// the tests' refusing shut-down.

#include "SettingsTestSupport.h"

#include "devices/kvzDatabase.h"
#include "frame/MessageDispatcher.h"
#include "frame/StationHooks.h"
#include "platform/Drucker.h"
#include "platform/KeyStore.h"
#include "platform/System.h"
#include "settings/Maintenance.h"
#include "settings/PrinterPage.h"
#include "settings/SettingsHooks.h"
#include "settings/StationRestart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace settingstest;

namespace {

class PrinterPageTest : public DialogFixture {
protected:
    void TearDown() override {
        Drucker::SetPrinterSource({});
        Drucker::SetCurrentPrinter(Drucker::PdfPrinterName());
        PrintLayout = PrintLayoutRecord{};
        DialogFixture::TearDown();
    }
    PrinterPage page;
};

TEST_F(PrinterPageTest, PrinterColourAndMargins) {
    Drucker::SetPrinterSource([] { return QStringList{"Ghost", Drucker::PdfPrinterName()}; });
    ASSERT_TRUE(Drucker::SetCurrentPrinter(Drucker::PdfPrinterName()));
    page.SearchPrinter();
    EXPECT_EQ(page.Combo2, (QStringList{"Ghost", Drucker::PdfPrinterName()}));
    EXPECT_EQ(page.Combo2Text, Drucker::PdfPrinterName());
    EXPECT_EQ(page.PrinterButtonCaption, t(665));
    // The PDF printer prints in colour, but only once the operator says so.
    EXPECT_TRUE(page.ColorEnabled);
    EXPECT_EQ(page.ColorCaption, TextNo);
    page.lblColorPrint_Click();
    EXPECT_EQ(page.ColorCaption, TextYes);
    EXPECT_TRUE(PrintLayout.ColorPrint);
    // A printer without colours: not possible; back to the PDF printer: "Nein".
    page.Combo2_Click("Ghost");
    EXPECT_EQ(Drucker::CurrentPrinterName(), "Ghost");
    EXPECT_EQ(page.ColorCaption, t(579));
    EXPECT_FALSE(page.ColorEnabled);
    EXPECT_FALSE(PrintLayout.ColorPrint);
    page.lblColorPrint_Click();
    EXPECT_EQ(page.ColorCaption, t(579));
    page.Combo2_Click(Drucker::PdfPrinterName());
    EXPECT_EQ(page.ColorCaption, TextNo);
    page.Combo2_Click("unknown");
    EXPECT_EQ(Drucker::CurrentPrinterName(), Drucker::PdfPrinterName());

    // A first touch marks a margin, the second opens the keypad.
    page.lblSeitenrand_Click(2);
    EXPECT_EQ(page.SelectedMargin, 3);
    EXPECT_TRUE(page.LineVisible);
    EXPECT_TRUE(limits.empty());
    keyed = {0};
    page.lblSeitenrand_Click(2);
    EXPECT_EQ(limits.at(0), (std::pair<int16_t, int16_t>{0, 50}));
    EXPECT_EQ(prompts.last(), t(582) + t(767).toLower());
    EXPECT_EQ(PrintLayout.MarginRight, 0);
    EXPECT_EQ(page.MarginText[2], "0 mm.");
    // Cancelled: unchanged. A double touch on another opens it at once.
    page.lblSeitenrand_Click(2);
    EXPECT_EQ(PrintLayout.MarginRight, 0);
    keyed = {25};
    page.lblSeitenrand_DblClick(0);
    EXPECT_EQ(PrintLayout.MarginLeft, 25);
    page.Frame4_Click();
    EXPECT_EQ(page.SelectedMargin, 0);
    EXPECT_FALSE(page.LineVisible);

    // A printout on the PDF printer takes the colour choice and the margins.
    Drucker::SetPrinterSource({});
    ASSERT_TRUE(Drucker::SetCurrentPrinter(Drucker::PdfPrinterName()));
    ASSERT_TRUE(Drucker::InitPrinting(1));
    EXPECT_EQ(Drucker::Printer().ColorMode(), 1);
    PrintLayout.ColorPrint = 1;
    ASSERT_TRUE(Drucker::InitPrinting(1));
    EXPECT_EQ(Drucker::Printer().ColorMode(), 2);
    Drucker::DruckeLinks("Rand", true);
    Drucker::Printer().EndDoc();
    EXPECT_TRUE(QFileInfo(Drucker::LastPdfFile()).size() > 0);
}

TEST_F(PrinterPageTest, ThePrinterButtonWaitsForItsProgram) {
    gate.level = 3;
    page.SearchPrinter();
    page.cmdPrinterSettings_Click();
    EXPECT_TRUE(started.isEmpty());
    gate.level = 4;
    SettingsHooks::OutsidePrograms().printers = {"/usr/bin/printers", {"--admin"}};
    SettingsHooks::OutsidePrograms().addPrinter = {"/usr/bin/add-printer", {}};
    page.cmdPrinterSettings_Click();
    EXPECT_EQ(started, QStringList{"/usr/bin/printers --admin (waited)"});
    EXPECT_TRUE(page.PrinterButtonEnabled);

    // No printer at all.
    Drucker::SetPrinterSource([] { return QStringList(); });
    page.SearchPrinter();
    EXPECT_EQ(page.Combo2Text, t(581));
    EXPECT_EQ(page.PrinterButtonCaption, t(666));
    EXPECT_FALSE(page.ColorEnabled);
    EXPECT_EQ(page.PaperSize[0], "");
    page.cmdPrinterSettings_Click();
    EXPECT_EQ(started.last(), "/usr/bin/add-printer (waited)");
}

// A power control that notes what was stopped when it was asked, and takes
// the request or refuses it.
class Power : public System::PowerControl {
public:
    bool PowerOff(bool force, QString& error) override { return answer(QString("off %1 %2").arg(force).arg(state()), error); }
    bool Reboot(bool force, QString& error) override { return answer(QString("reboot %1 %2").arg(force).arg(state()), error); }
    bool answer(const QString& call, QString& error) {
        asked << call;
        if (!take)
            error = "Access denied";
        return take;
    }
    std::function<QString()> state;
    QStringList asked;
    bool take = true;
};

class MaintenanceTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        KeyStore::SetFilePath(work + "/keystore.reg");
        power.state = [this] { return QString("%1 db=%2").arg(stopped).arg(kvzDatabase::DB_Path().isEmpty() ? "closed" : "open"); };
        System::SetPowerControl(&power);
        StationHooks::Install({[this](bool) {
                                   ++stopped;
                                   host->window.hide();
                                   host->timer.stop();
                               },
                               [this] { ++resumed; }, {}, {}, {}, {}, {}});
        ErrPtnr::SetProgramEnd([this] { ++ends; });
    }
    void TearDown() override {
        System::SetPowerControl(nullptr);
        StationHooks::Reset();
        ErrPtnr::SetProgramEnd({});
        KeyStore::SetFilePath(QString());
        kvzDatabase::Reset();
        DialogFixture::TearDown();
    }
    void RegisterAsShell() {
        const QString key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
        ASSERT_TRUE(KeyStore::CreateKey(KeyStore::HKEY_LOCAL_MACHINE, key));
        const QString program = Functions::AppPath() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".exe";
        ASSERT_TRUE(KeyStore::Write(KeyStore::HKEY_LOCAL_MACHINE, key, "Shell",
                                    {KeyStore::REG_SZ, program.toUtf8() + QByteArray(1, '\0')}));
    }

    Maintenance service;
    Power power;
    int stopped = 0;
    int resumed = 0;
    int ends = 0;
};

TEST_F(MaintenanceTest, EndAndShutDown) {
    // Not the system's shell: a question, and Yes ends the program.
    service.cmdAus_Click();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, t(700));
    EXPECT_EQ(ends, 1);

    // As the shell: shut down, at level 4 also "only end".
    RegisterAsShell();
    kvzDatabase::SetDB_Path(work + "/STOER.MDB");
    ASSERT_FALSE(kvzDatabase::DB_Path().isEmpty());
    gate.level = 2;
    answers.messages.clear();
    answers.messageAnswer = 3;
    service.cmdAus_Click();
    EXPECT_EQ(answers.messages.back().buttons, (QStringList{t(702), "", TextCancel}));
    EXPECT_TRUE(power.asked.isEmpty());
    gate.level = 4;
    service.cmdAus_Click();
    EXPECT_EQ(answers.messages.back().buttons, (QStringList{t(702), t(703), TextCancel}));
    // The day log, the scan and the event database end before the machine is asked.
    answers.messageAnswer = 1;
    answers.messages.clear();
    service.cmdAus_Click();
    EXPECT_EQ(power.asked, QStringList{"off 1 1 db=closed"});
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(resumed, 0) << "the machine goes down: nothing comes back";
    EXPECT_EQ(answers.messages.size(), 1u);

    // Refused: the tool runs again, the window shows, and the operator
    // reads why.
    power.take = false;
    host->window.show();
    answers.messages.clear();
    service.cmdAus_Click();
    EXPECT_EQ(power.asked.last(), "off 1 2 db=closed");
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(host->window.isVisible());
    EXPECT_TRUE(host->timer.isActive());
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1].kind, 3);
    EXPECT_EQ(answers.messages[1].text, System::PowerDownRefusedText(1, "Access denied"));
    EXPECT_TRUE(answers.messages[1].text.startsWith("Der Rechner wurde nicht heruntergefahren."));
    EXPECT_TRUE(answers.messages[1].text.endsWith("Access denied"));
    EXPECT_EQ(ends, 1);
}

// The plain messages of the maintenance page come in the station's own box
// with its touch-sized buttons, never in the desktop's.
TEST_F(MaintenanceTest, PlainMessagesComeInTheStationsBox) {
    SettingsHooks::SetSystemMessage({});
    // Any desktop box that shows up is counted and closed.
    int desktopBoxes = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++desktopBoxes;
            box->accept();
        }
    });
    poll.start(5);
    answers.messageAnswer = 1;
    IsOnline = 255;
    service.cmdAuslieferungsstand_Click();
    StationHooks::Reset();
    service.optLanguage_MouseDown(1);  // no updater, no restart installed
    CurLanguage::SetLanguage(1);
    EXPECT_EQ(desktopBoxes, 0);
    ASSERT_EQ(answers.messages.size(), 3u);
    EXPECT_EQ(answers.messages[0].text, t(729));
    EXPECT_EQ(answers.messages[0].kind, 0);
    EXPECT_EQ(answers.messages[0].buttons, (QStringList{"", "OK", ""}));
    EXPECT_EQ(answers.messages[2].text, "Updater.exe not found");
    EXPECT_EQ(answers.messages[2].kind, 3);
    EXPECT_EQ(answers.messages[2].buttons, (QStringList{"", "OK", ""}));
}

TEST_F(MaintenanceTest, ErrorLogDatabaseCalibrationAndTheDeliveryState) {
    service.ReadErrorFile();
    EXPECT_EQ(service.txtError, t(568));
    ASSERT_TRUE(WriteAll(work + "/KVZ3.ERR", "Protokoll\r\n"));
    service.ReadErrorFile();
    EXPECT_EQ(service.txtError, "Protokoll\r\n");
    answers.messageAnswer = 1;
    service.cmdDeleteErrLog_Click();
    EXPECT_EQ(answers.messages.back().buttons, (QStringList{TextYes + "4", TextNo}));
    EXPECT_FALSE(QFile::exists(work + "/KVZ3.ERR"));
    EXPECT_EQ(service.txtError, t(568));

    // A missing database: question marks, and the compaction fails.
    service.Get_DBFileSizeInfo();
    EXPECT_EQ(service.lblSizeofDB, "??? KB");
    EXPECT_EQ(service.lblLastDate, "??.??.??");
    service.cmdDBCompact_Click();
    EXPECT_TRUE(answers.Asked(562));

    // Calibration: the first present candidate, kept in kvz.ini.
    QTemporaryDir programs;
    qputenv("ProgramFiles", QFile::encodeName(programs.path()));
    struct Case {
        QStringList present;
        QString chosen;
    } cases[] = {
        {{}, "/EloTouchSystems/EloVa.exe"},
        {{"/PenMount/DMCCtrl.exe"}, "/PenMount/DMCCtrl.exe"},
        {{"/PenMount/DMCCtrl.exe", "/PenMount Universal Driver/DMCCtrl.exe"}, "/PenMount Universal Driver/DMCCtrl.exe"},
    };
    for (const Case& c : cases) {
        for (const QString& p : c.present)
            WriteAll(programs.path() + p, "x");
        EXPECT_EQ(Maintenance::GetDefaultFilePath_CalibrateTouchSreen(), programs.path() + c.chosen);
    }
    gate.level = 2;
    service.doCalibrateTouchSreen();
    EXPECT_EQ(Kvz("Touchscreen", "CalibateExePath"), programs.path() + "/PenMount Universal Driver/DMCCtrl.exe");
    EXPECT_TRUE(started.isEmpty());
    gate.level = 3;
    service.doCalibrateTouchSreen();
    EXPECT_EQ(started, QStringList{programs.path() + "/PenMount Universal Driver/DMCCtrl.exe"});
    qunsetenv("ProgramFiles");

    // The delivery state: refused online; offline after the question, with
    // the page's choices.
    QStringList resets;
    StationHooks::Install({{}, {}, {}, {},
                           [&](bool all, bool r, bool p, bool c, bool u, bool s, bool v) {
                               resets << QString("%1%2%3%4%5%6%7").arg(all).arg(r).arg(p).arg(c).arg(u).arg(s).arg(v);
                           },
                           {}});
    IsOnline = 255;
    service.cmdAuslieferungsstand_Click();
    EXPECT_EQ(systemMessages, QStringList{t(729)});
    EXPECT_TRUE(resets.isEmpty());
    IsOnline = 0;
    service.cmdAuslieferungsstand_Click();
    EXPECT_EQ(resets, QStringList{"0000010"});
}

TEST_F(MaintenanceTest, LanguageAndExplorer) {
    // The language in force does nothing; No keeps it.
    service.SyncLanguageOption();
    ASSERT_EQ(service.LanguageOption(), 0);
    service.optLanguage_MouseDown(0);
    EXPECT_TRUE(answers.messages.empty());
    service.optLanguage_MouseDown(1);
    EXPECT_EQ(CurLanguage::Language(), 1);
    EXPECT_EQ(service.LanguageOption(), 0);
    // Yes stores it first; without the updater the station restarts itself
    // so that the new language takes effect.
    int restarts = 0;
    StationHooks::Install({{}, {}, {}, {}, {}, {}, [&] { ++restarts; }});
    answers.messageAnswer = 1;
    service.optLanguage_MouseDown(1);
    EXPECT_EQ(Kvz("LngPtnr", "LngId"), "2");
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(systemMessages.isEmpty());
    // A station that cannot restart itself says that no updater is there.
    StationHooks::Reset();
    service.optLanguage_MouseDown(0);
    EXPECT_EQ(Kvz("LngPtnr", "LngId"), "1");
    EXPECT_EQ(systemMessages, QStringList{"Updater.exe not found"});
    ASSERT_TRUE(WriteAll(work + "/UPDATER.EXE", "x"));
    service.optLanguage_MouseDown(1);
    EXPECT_EQ(started, QStringList{work + "/UPDATER.EXE /RESTART"});
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(host->caption, "Updating...");
    CurLanguage::SetLanguage(1);

    // The file manager: level 4, waited for, then the printers are looked up.
    QObject listener;
    QList<int32_t> posted;
    Messages().Subscribe(&listener, [&](int32_t msg, intptr_t, intptr_t) { posted << msg; });
    started.clear();
    gate.level = 3;
    service.cmdExplorer_Click();
    EXPECT_TRUE(started.isEmpty());
    gate.level = 4;
    SettingsHooks::OutsidePrograms().fileManager = {"/usr/bin/files", {}};
    service.cmdExplorer_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(started, QStringList{"/usr/bin/files (waited)"});
    EXPECT_EQ(posted, QList<int32_t>{MsgSearchPrinter});
    startResult = false;
    service.cmdExplorer_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(posted.size(), 1);
}

}  // namespace
