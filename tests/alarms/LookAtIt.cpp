// Not a test: shows the alarm page with live events of the real simulator,
// the top ten, the pop-up and the diagnosis page with a run, and writes
// pictures of them and the printed protocol into the folder given (under
// Xvfb: xvfb-run -a -s "-screen 0 1024x768x24" alarms_look /tmp/look).

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

#include "alarms/AlarmPopUp.h"
#include "alarms/AlarmsPages.h"
#include "alarms/Install.h"
#include "alarms/diagnosis/DiagnosisPageModel.h"
#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ProgramFlags.h"
#include "devices/TemperatureUnit.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/OverviewApi.h"
#include "platform/Drucker.h"
#include "support/StationSupport.h"

namespace {

// Two controllers of eight zones each (see kConfig); zones 1 to 8 go into group 1 and zones 9 to
// 16 into group 2 further down.
constexpr int kZones = 16;

// Station description handed to the simulator; its two device sections of eight zones each must
// add up to kZones, or the zone loops below would reach past the simulated channels.
const char* const kConfig =
    "[STATION]\nAmbient=22\n"
    "[DEVICE_01]\nType=KVZ\nMaster=1\nZones=8\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=60\n"
    "[DEVICE_02]\nType=KVZ III\nMaster=1\nZones=8\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=60\n";

// A zone choice bar as the overview would give it: the group boxes and
// the single-zone box.
class LookOverview : public OverviewApi {
public:
    // Builds a single-zone box and one box per group in the order 1, 2, 0, 9. Only the group boxes
    // are stored and connected, so toggling the single-zone box changes nothing. Every toggle
    // recomputes the page's selection and then refreshes the alarm page or the diagnosis page.
    QWidget* CreateZoneChoiceBar(int page, QWidget* parent) override {
        auto* bar = new QWidget(parent);
        auto* layout = new QVBoxLayout(bar);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* single = new QCheckBox(LNG_Main::GetText(1527), bar);
        layout->addWidget(single);
        // Groups 0 and 9 take fixed texts; groups 1 and 2 show their configured names.
        for (int g : {1, 2, 0, 9}) {
            auto* box = new QCheckBox(g == 0 ? LNG_Main::GetText(1397) : g == 9 ? LNG_Main::GetText(1398) : GroupInfos(g).name, bar);
            // Group 1 always starts checked; on the alarm page groups 2 and 0 do too, so all 16
            // zones start selected there, while the other pages start with zones 1 to 8 only.
            box->setChecked(g == 1 || (page == ChoiceAlarms && g != 9));
            box->setMinimumHeight(34);
            // Only groups 1 to 8 are coloured: the low byte of Farbe is red, the next green and
            // the third blue, so 0x80FF80 gives rgb(128,255,128).
            if (g >= 1 && g <= 8) {
                const int32_t c = GroupInfos(g).Farbe;
                box->setStyleSheet(QStringLiteral("QCheckBox { background: rgb(%1,%2,%3); padding: 4px; }")
                                       .arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
            }
            layout->addWidget(box);
            // Registered by page and group so that CheckSelectedZones can find the box of each
            // zone's group.
            boxes[page][g] = box;
            QObject::connect(box, &QCheckBox::toggled, bar, [this, page] {
                CheckSelectedZones(page);
                if (page == ChoiceAlarms)
                    Alarms().RefreshData(true);
                else
                    Alarms().OnDiagZoneChoice();
            });
        }
        bar->setFixedWidth(150);
        bar->adjustSize();
        // Computes the selection once, so ZoneSelection holds a valid choice before any box is
        // toggled.
        CheckSelectedZones(page);
        return bar;
    }
    const ZoneChoice& ZoneSelection(int page) override { return choice[page]; }
    // Selected is sized ZoneCount + 1 and indexed from 1, and slot 0 stays false. A zone whose
    // group has no box on this page, or whose box is unchecked, is left out of Count.
    void CheckSelectedZones(int page) override {
        ZoneChoice& c = choice[page];
        c.Selected.assign(size_t(ZoneCount) + 1, false);
        c.Count = 0;
        for (int z = 1; z <= ZoneCount; ++z) {
            const int g = Zones(z).GRUPPE();
            // count() is checked first, because operator[] would insert a null entry for every
            // unknown group.
            QCheckBox* box = boxes[page].count(g) ? boxes[page][g] : nullptr;
            if (box && box->isChecked()) {
                c.Selected[size_t(z)] = true;
                ++c.Count;
            }
        }
    }
    void CheckDiagZonesSelection() override { CheckSelectedZones(ChoiceDiagnosis); }
    // Always names group 1, whatever boxes are checked; only the count follows the selection.
    QString SelectionText(int page) override {
        return QStringLiteral("%1 Zonen: %2").arg(choice[page].Count).arg(GroupInfos(1).name);
    }

    // Both arrays are indexed by page id, so every page passed in must be below 4.
    ZoneChoice choice[4];
    std::map<int, QCheckBox*> boxes[4];
};

// Does the device part of one cycle: first the status of addresses 1 and 2, then a refresh of each
// of the 16 zones, all while the log batch object is alive.
void DevicePhase() {
    kvzDatabase::LogBatch batch;
    for (int a = 1; a <= 2; ++a)
        Devices(a).SetDeviceStatus(Bus().KVZ485_GetDeviceStatus(uint8_t(a)));
    for (int z = 1; z <= kZones; ++z)
        Zones(z).Refresh_DDE();
}

// Keeps the event loop running for ms milliseconds, in steps of at most 20 ms, so the 500 ms cycle
// timer, simulator events and repaints all get their turn.
void Serve(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* w, const QString& file) {
    const bool ok = w->grab().save(file);
    std::cout << (ok ? "wrote " : "could not write ") << file.toStdString() << std::endl;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an argument the pictures go to a fixed folder under /tmp; mkpath creates it when
    // needed.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kvz_look");
    QDir().mkpath(out);
    // Working files live in a temporary folder that is removed when main returns.
    QTemporaryDir work;
    Functions::SetWorkDir(work.path());
    LNG_Main::SetLngId(1);
    modHinweis::InitButtonTexts();
    kvzAlarms::DefaultAlarmLUT();
    // Every message is echoed. The message with text 1245 is answered 3 and every other message 1.
    modHinweis::SetAnswerProvider([](const modHinweis::MsgRequest& m) {
        std::cout << "message: " << m.text.toStdString() << std::endl;
        // The protocol is stored by name below, not through the keyboard.
        return int16_t(m.text == LNG_Main::GetText(1245) ? 3 : 1);
    });
    // Errors are printed and always answered with Leave, so a failing call returns instead of
    // waiting for an operator.
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report& r) {
        std::cout << "error: " << (r.module + "." + r.procedure + " " + r.description).toStdString() << "\n";
        return int16_t(ErrPtnr::Leave);
    });

    ConfiguredSimulator rig;
    // Without a running simulator nothing can be shown, so the program ends with 1.
    if (!rig.Start(kConfig)) {
        std::cerr << "the simulator did not start\n";
        return 1;
    }
    SetBus(&rig.bus);
    IsOnline = 255;
    ZoneCount = kZones;
    ZoneAppearance::SetTemperatureUnit(1);
    ActiveToolName = "Werkzeug A";
    // The trailing slash matters, because LogFilesDir is built by plain concatenation.
    ActiveToolDir = work.path() + "/Werkzeug A/";
    LogFilesDir = ActiveToolDir + "LOGFILES/";
    QDir().mkpath(LogFilesDir);
    // Groups 0 to 2 get names, colours and the same diagnosis settings; names, colours and groups
    // index alike.
    const char* names[] = {"Gruppenlos", "Form Düse", "Verteiler"};
    const int32_t colours[] = {0xC0C0C0, 0x80FF80, 0xFFC080};
    for (int g = 0; g <= 2; ++g) {
        clsGroupInfo& gi = GroupInfos(g);
        gi.name = names[g];
        gi.Farbe = colours[g];
        gi.UseGroup = true;
        gi.DiagTime = 10;
        gi.DiagPower = 60;
        gi.DiagStartTemp = 100;
    }
    AttachControllers(rig.bus, {{1, 1, 8, 2}, {2, 1, 8, 3}});
    for (int z = 1; z <= kZones; ++z)
        Zones(z).SetGRUPPE(z <= 8 ? 1 : 2);
    rig.sim.Control("SPEED 5");

    // The alarm database sits in the tool's LOGFILES folder and is unset again just before the
    // program ends.
    kvzDatabase::SetDB_Path(LogFilesDir + "STOER.MDB");
    LookOverview overview;
    SetOverview(&overview);
    // The pages must be installed before Alarms() is used; the static_cast relies on the installed
    // object being an AlarmsPages.
    InstallAlarmsPages();
    auto& pages = static_cast<AlarmsPages&>(Alarms());
    Alarms().Init();
    Alarms().OnZoneCount(kZones);

    // The device phase of the main timer, and what it does for the alarm page.
    QTimer cycle;
    // Each tick runs the device phase, reloads the alarm data only when new log data has come in
    // (clearing the flag afterwards), and refreshes the top ten on every tick.
    QObject::connect(&cycle, &QTimer::timeout, [] {
        DevicePhase();
        if (NewLogData) {
            Alarms().RefreshData(false);
            NewLogData = false;
        }
        Alarms().RefreshTopTen();
    });
    cycle.start(500);

    // ---- the alarm page with live events ----------------------------------------
    QWidget* alarmPage = Alarms().AlarmPage();
    alarmPage->setWindowTitle("Alarme");
    alarmPage->show();
    Alarms().RefreshData(true);
    // About six cycle ticks pass before the first faults.
    Serve(3000);
    rig.sim.Control("FAULT 1 3 SENSORBREAK");
    rig.sim.Control("FAULT 2 5 ALARM 0x0080");
    Serve(2000);
    rig.sim.Control("SET 1 6 P00 250");
    rig.sim.Control("FAULT 1 7 SENSORBREAK");
    Serve(2000);
    rig.sim.Control("FAULT 1 3 SENSORBREAK 0");
    Serve(2500);
    // Shows all entries, not only new ones, before the list is pictured.
    pages.List().SetNewOnly(false);
    Serve(500);
    Save(alarmPage, out + "/alarm_list.png");
    // Tab 1 is the top ten.
    pages.List().SetTab(1);
    Serve(1500);
    Save(alarmPage, out + "/alarm_topten.png");

    frmAlarmPopUp* popup = frmAlarmPopUp::Show(StationAlarmSource(), QRect(0, 0, 1024, 768), 300);
    Serve(1500);
    Save(popup, out + "/alarm_popup.png");
    // The pop-up and the alarm page go away before the diagnosis part starts.
    popup->close();
    alarmPage->hide();

    // ---- the diagnosis page with a run ----------------------------------------------
    rig.sim.Control("CLEAR");
    // Resets all 16 channels to P00 0 and TEMP 22, the same value as Ambient in kConfig, so the
    // run starts from a cold station.
    for (int a = 1; a <= 2; ++a)
        for (int ch = 1; ch <= 8; ++ch) {
            rig.sim.Control(QStringLiteral("SET %1 %2 P00 0").arg(a).arg(ch).toStdString());
            rig.sim.Control(QStringLiteral("SET %1 %2 TEMP 22").arg(a).arg(ch).toStdString());
        }
    Serve(1500);
    rig.sim.Control("FAULT 1 3 CROSSED 1 6");
    rig.sim.Control("FAULT 1 2 WEAK 5");
    QWidget* diagPage = Alarms().DiagnosisPage();
    diagPage->setWindowTitle("Diagnose");
    diagPage->show();
    // Lets the diagnosis page take the current selection: zones 1 to 8, because only group 1
    // starts checked there.
    Alarms().OnDiagZoneChoice();
    Serve(300);
    DiagnosisPageModel& diag = pages.Diagnosis();
    // Queued before the run starts. It fires only while events are processed, so the picture shows
    // wherever the run has got to after 9 s of served events; out and diagPage stay alive until
    // main returns.
    QTimer::singleShot(9000, [&] { Save(diagPage, out + "/diagnosis_running.png"); });
    diag.StartDiag();
    Serve(300);
    Save(diagPage, out + "/diagnosis_run.png");
    diag.SaveProtocoll("Lauf 1");
    diag.SetLeftTab(DiagnosisPageModel::TabProtocols);
    // The search runs after saving, so the list includes the new protocol.
    diag.SearchToolProtocollFiles();
    Serve(300);
    Save(diagPage, out + "/diagnosis_protocols.png");
    // Page 0 is saved only when the preview produced at least one page.
    if (diag.PageCount() > 0)
        diag.Page(0).save(out + "/preview_page1.png");

    // The PDF printer is the only printer offered, and its folder is the output folder, so the
    // printed protocol lands next to the pictures.
    Drucker::SetPrinterSource([] { return QStringList{Drucker::PdfPrinterName()}; });
    IniFile::SetIni("Printer", "PdfFolder", out);
    Drucker::SetCurrentPrinter(Drucker::PdfPrinterName());
    diag.Print();
    std::cout << "printed " << Drucker::LastPdfFile().toStdString() << "\n";

    cycle.stop();
    kvzDatabase::SetDB_Path(QString());
    return 0;
}
