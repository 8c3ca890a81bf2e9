#include "mainwindow/MainWindow.h"

#include "devices/Model.h"
#include "devices/OnlineMode.h"
#include "devices/PortSetup.h"
#include "frame/StationHooks.h"
#include "frame/ToolPaths.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "frame/StringFunctions.h"
#include "users/UserAccount.h"
#include "frame/modHinweis.h"
#include "frame/MessageDispatcher.h"
#include "devices/TemperatureUnit.h"
#include "platform/Dateisystem.h"
#include "platform/Drucker.h"
#include "devices/ModelNumbers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("main_form");

void splashAction(int textId) {
    if (frmSplash::IsLoaded())
        frmSplash::Get().SetAction(LNG_Main::GetText(textId));
}

}  // namespace

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("main_form"));
    setWindowTitle(QStringLiteral("."));
    setFixedSize(1024, 768);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);
    setAutoFillBackground(true);

    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName(QStringLiteral("lblSummary"));
    lblSummary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSummary_->setGeometry(20, 20, 984, 690);
    lblSummary_->setFont(QFont(QStringLiteral("Arial"), 12));

    lblStatusbar_ = new QLabel(this);
    lblStatusbar_->setObjectName(QStringLiteral("lblStatusbar1"));
    lblStatusbar_->setGeometry(0, 738, 874, 30);
    lblStatusbar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblStatusbar_->setFont(QFont(QStringLiteral("Arial"), 10));

    lblClock_ = new QLabel(this);
    lblClock_->setObjectName(QStringLiteral("lblStatusbar0"));
    lblClock_->setGeometry(874, 738, 150, 30);
    lblClock_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblClock_->setAlignment(Qt::AlignCenter);

    // The timers as designed: all off until the load.
    mainTimer_ = new QTimer(this);
    mainTimer_->setObjectName(QStringLiteral("mainTimer"));
    mainTimer_->setInterval(250);
    connect(mainTimer_, &QTimer::timeout, this, [this] { mainTimer_Timer(); });
    hintTimer_ = new QTimer(this);
    hintTimer_->setObjectName(QStringLiteral("TimerCheckHintList"));
    hintTimer_->setInterval(100);
    tmrDate_ = new QTimer(this);
    tmrDate_->setObjectName(QStringLiteral("TmrDate"));
    tmrDate_->setInterval(500);
    connect(tmrDate_, &QTimer::timeout, this, [this] {
        lblClock_->setText(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
    });

    connect(&ProgramState::pnlWait(), &ProgressPanel::changed, this,
            [this] { lblStatusbar_->setText(ProgramState::pnlWait().StatusText()); });
}

MainWindow::~MainWindow() {
    if (main_form() == this)
        SetMainForm(nullptr);
}

void MainWindow::CheckActiveToolRecipe() {}
void MainWindow::LoadBild(const QString&) {}
void MainWindow::SearchToolProtocollFiles() {
    protocols_.clear();
    if (LogFilesDir.isEmpty())
        return;
    for (QString name : Dateisystem::AllFiles(LogFilesDir + QStringLiteral("*.log"))) {
        name.chop(4);
        protocols_ << name;
    }
}
void MainWindow::ClearLstAblauf() { lstAblauf_.clear(); }
void MainWindow::SynchronizeZoneSelect(int16_t) {}
void MainWindow::RefreshValues() { refreshSummary(); }

void MainWindow::refreshSummary() {
    const DeviceTable& table = DevicesTable();
    QString text = IsOnline ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
    if (table.LBound() > 0)
        text += QStringLiteral("   G%1..G%2").arg(table.LBound(), 2, 10, QLatin1Char('0')).arg(table.UBound(), 2, 10, QLatin1Char('0'));
    text += QStringLiteral("   Zone 001..%1\n\n").arg(ZoneCount, 3, 10, QLatin1Char('0'));
    if (table.LBound() > 0) {
        for (int a = table.LBound(); a <= table.UBound(); ++a) {
            clsKVZ_Device& d = Devices(a);
            text += QStringLiteral("G%1   AZ %2   %3 x   Master %4   %5\n")
                        .arg(a, 2, 10, QLatin1Char('0'))
                        .arg(d.AZ)
                        .arg(d.anz_kk)
                        .arg(d.Master)
                        .arg(d.TemperaturEinheitString());
        }
    }
    lblSummary_->setText(text);
}

void MainWindow::mainTimer_Timer() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("mainTimer_Timer"));
    // Two alternating phases; the pages that fill them come with the cycle.
    ep.Step(1, [this] {
        if (!devicePhase_)
            refreshSummary();
        devicePhase_ = !devicePhase_;
        ++cycles_;
    });
}

void MainWindow::WindowProc(int32_t msg, intptr_t wParam, intptr_t lParam) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    Q_UNUSED(lParam);
    ep.Step(1, [&] {
        switch (msg) {
        case MsgZoneCount:
            hide();
            ZoneCount = static_cast<int16_t>(wParam);
            refreshSummary();
            Functions::CheckBiggerIniZone(ZoneCount);
            break;
        case MsgTempUnit:
            ZoneAppearance::SetTemperatureUnit(static_cast<int32_t>(wParam));
            break;
        case MsgLanguage:
            modHinweis::InitButtonTexts();
            break;
        case MsgToolChanged: {
            const QString caption = StringFunctions::Sprintf(LNG_Main::GetText(1334), ActiveToolName);
            if (!windowTitle().contains(caption))
                setWindowTitle(caption);
            break;
        }
        default:
            break;
        }
    });
}

void MainWindow::Load() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Load"));
    SetMainForm(this);
    if (!ep.Step(1, [this] {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect r = screen->geometry();
                move(r.x() + (r.width() - 1024) / 2, r.y() + (r.height() - 768) / 2);
            }
        }))
        return;
    if (!ep.Step(2, [this] {
            Messages().Subscribe(this, [this](int32_t msg, intptr_t w, intptr_t l) { WindowProc(msg, w, l); });
        }))
        return;
    if (!ep.Step(3, [] {
            PrintLayout.MarginTop = 10;
            PrintLayout.MarginLeft = 20;
            PrintLayout.MarginBottom = 10;
            PrintLayout.MarginRight = 15;
            splashAction(1399);
        }))
        return;
    if (!ep.Step(4, [] { Functions::SetActiveToolDirectorys(); }))
        return;
    if (!ep.Step(5, [] {
            IsOnline = static_cast<uint8_t>(
                ModelNumbers::ValInt16(IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("ONLINE"), QStringLiteral("1"), QString(), true)));
        }))
        return;
    if (IsOnline) {
        for (;;) {
            int16_t answer = 0;
            if (!ep.Step(6, [&] {
                    PortOpened = Comport::InitComPort(0);
                    if (PortOpened)
                        return;
                    const QString type = IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("COMTYPE"), QStringLiteral("0"), QString(), true);
                    const int id = type == QStringLiteral("0") ? 1411 : type == QStringLiteral("1") ? 1412
                                 : type == QStringLiteral("2") ? 1413 : type == QStringLiteral("3") ? 1414 : 0;
                    const QString text = (id ? LNG_Main::GetText(id) : QString()) + QStringLiteral("\r\n") + LNG_Main::GetText(1415);
                    answer = modHinweis::ShowMsg(text, QStringLiteral("OK"), QString(), LNG_Main::GetText(1416), 3);
                }))
                return;
            if (PortOpened || answer != 3)
                break;
        }
        if (!ep.Step(7, [] { Functions::SetOnlineBetrieb(PortOpened); }))
            return;
    } else {
        if (!ep.Step(8, [] {
                PortOpened = false;
                Functions::SetOnlineBetrieb(false);
            }))
            return;
    }
    if (StationHooks::Ending())
        return;
    if (!ep.Step(9, [] { Functions::LoadActiveTool(); }))
        return;
    if (!ep.Step(10, [] {
            splashAction(1420);
            Messages().Send(MsgGroupUse, 0, 0);
            Messages().Send(MsgZoneNames, 0, 0);
            Messages().Send(MsgGroupNames, 0, 0);
            Messages().Send(MsgGroupColors, 0, 8);
            Messages().Send(MsgUserLogin, 3, 0);
        }))
        return;
    if (!ep.Step(11, [] { QCoreApplication::processEvents(); }))
        return;
    if (!ep.Step(12, [] { frmSplash::Unload(); }))
        return;
    ep.Step(13, [this] {
        refreshSummary();
        tmrDate_->start();
        mainTimer_->start();
    });
}

void MainWindow::Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Unload"));
    if (!ep.Step(2, [] { Functions::Stop_Tool(true); }))
        return;
    if (!ep.Step(3, [] { UserAccount::CloseUserAccounts(); }))
        return;
    if (!ep.Step(4, [this] {
            for (QTimer* t : findChildren<QTimer*>())
                t->stop();
        }))
        return;
    if (!ep.Step(5, [] { Comport::StartSimulationModul(false); }))
        return;
    if (!ep.Step(6, [this] { Messages().Unsubscribe(this); }))
        return;
    if (!ep.Step(9, [] { frmSplash::Unload(); }))
        return;
    ep.Step(10, [this] {
        hide();
        SetMainForm(nullptr);
        deleteLater();
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (unloaded_ || StationHooks::Ending()) {
        event->accept();
        return;
    }
    // The window system's close is the program's orderly end.
    event->ignore();
    QTimer::singleShot(0, [] { ErrPtnr::ProgramEnd(); });
}

void ShowMainForm() {
    auto* form = new MainWindow;
    form->Load();
    if (main_form() == form && !StationHooks::Ending())
        form->show();
}
