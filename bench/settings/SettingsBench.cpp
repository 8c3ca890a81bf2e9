// Figures of the settings dialog (a timing program): its load (every page
// prepared, the messages taken), a full refresh of the transfer statistics
// for 30 controllers, and a full refresh of the group tables after a tool
// activation; figure lines (KvzFigure.h).

#include "KvzFigure.h"
#include "devices/BusLibrary.h"
#include "devices/GroupInfos.h"
#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"
#include "settings/frmConfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>


namespace {

// Counters of every address, answered at once.
class CounterBus final : public NeutralBus {
public:
    void KVZ485_GetComStatus(uint8_t d, int32_t* good, int32_t* bad) override {
        *good = 1000 + d;
        *bad = d % 3;
    }
};

template <class F>
double ms(F&& f, int runs = 1) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f();
    return t.nsecsElapsed() / 1e6 / runs;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir work;
    Functions::SetWorkDir(work.path());
    Functions::SetAppPath(work.path());
    LNG_Main::SetLngId(1);
    modHinweis::InitButtonTexts();
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    CounterBus bus;
    SetBus(&bus);
    DevicesTable().ReDim(1, 30);

    frmConfig* dialog = nullptr;
    const double load = ms([&] {
        dialog = new frmConfig;
        dialog->Form_Load();
    });
    const double stats = ms([&] {
        dialog->Statistics().StartRefresh_RS485StatisticGrid();
        QCoreApplication::processEvents();
    }, 20);
    dialog->Statistics().timBusStatistic.stop();
    for (int g = 0; g <= 8; ++g)
        GroupInfos(g).name = QString("Gruppe %1").arg(g);
    const double groups = ms([&] {
        dialog->Groups().RefreshGrpSettingsTable();
        Messages().Send(MsgGroupUse, 0, 0);
        Messages().Send(MsgGroupNames, 0, 0);
        Messages().Send(MsgGroupColors, 0, 8);
        QCoreApplication::processEvents();
    }, 20);
    kvzbench::Figure("settings: loading the settings dialog", load, "ms", "-", "every page prepared");
    kvzbench::Figure("settings: refreshing the transfer statistics of 30 controllers", stats, "ms");
    kvzbench::Figure("settings: refreshing the group tables after a tool change", groups, "ms");
    delete dialog;
    SetBus(nullptr);
    return 0;
}
