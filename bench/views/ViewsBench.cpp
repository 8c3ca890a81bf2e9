// The views page's figures: loading and showing a view of 100 value labels
// and 30 touch areas, refreshing its live values unchanged, building the
// previews of 50 views of 1024 x 768 (time and memory growth), and one drag
// step of the editor with the alignment snap.
#include "KvzBenchmarkMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>
#include <sys/resource.h>
#include <string>

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/OverviewApi.h"
#include "views/ViewCanvas.h"
#include "views/ViewEditor.h"
#include "views/ViewFile.h"
#include "views/ViewsPage.h"

namespace {

// The zone display as the overview does it: caption, colours and bold set
// only where they differ.
class Display final : public OverviewApi {
public:
    // what 1 shows the setpoint and any other value of what shows the actual value; what 2 gets a
    // percent sign and the rest get °C. Each setter runs only where the label differs, so a
    // repeated refresh with the same values calls none of them.
    void DisplayZoneValue(int16_t zone, int16_t what, QLabel* label) override {
        const int v = what == 1 ? Zones(zone).Sollwert() : Zones(zone).Istwert();
        const QString text = QString::number(v) + (what == 2 ? QStringLiteral(" %") : QStringLiteral(" \u00B0C"));
        if (label->text() != text)
            label->setText(text);
        const QPalette p = label->palette();
        if (p.color(QPalette::WindowText) != Qt::black || p.color(QPalette::Window) != Qt::white) {
            QPalette q = p;
            q.setColor(QPalette::WindowText, Qt::black);
            q.setColor(QPalette::Window, Qt::white);
            label->setPalette(q);
        }
        if (!label->font().bold()) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
    }
};

// Each benchmark gets its own temporary work folder with a PICS subfolder, set as work directory
// and PicsDir before the INI cache is cleared; QTemporaryDir deletes it when the benchmark
// returns.
struct Folder {
    QTemporaryDir dir;
    QString pics;
    Folder() {
        Functions::SetWorkDir(dir.path());
        pics = dir.path() + QStringLiteral("/PICS/");
        QDir().mkpath(pics);
        PicsDir = pics;
        IniFile::ClearCache();
    }
    // Writes PICS/BILD<number>.BMP (for example BILD000.BMP for 000) as a diagonal two-colour
    // gradient of the given size.
    void bitmap(const QString& number, QSize size) const {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, QColor(40, 90, 160));
        g.setColorAt(1, QColor(220, 200, 120));
        p.fillRect(image.rect(), g);
        p.end();
        image.save(pics + QStringLiteral("BILD") + number + QStringLiteral(".BMP"), "BMP");
    }
};

// Runs once per process even though every benchmark calls it; every error report is answered with
// Leave, and 270 zones cover the zones 1 to 100 that the big view shows.
void setUp() {
    static bool done = false;
    if (done)
        return;
    done = true;
    LNG_Main::SetLngId(1);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    static Display display;
    SetOverview(&display);
    ZoneCount = 270;
}

// A view of 100 value labels and 30 touch areas on a 1024 x 768 picture.
void writeBigView(const Folder& f) {
    f.bitmap(QStringLiteral("000"), QSize(1024, 768));
    QString text = QStringLiteral("[INFO]\r\nANSICHT=Gross\r\nSHOWTITLE=1\r\n");
    // Values sit on a 10 x 10 grid, 95 apart across and 70 down: value 100 lies at 875, 670 and
    // ends at 935, 694, inside the picture. WHAT = i % 3 cycles through 1, 2, 0, so all three
    // label kinds appear.
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("[VALUE_%1]\r\nZONE=%2\r\nX=%3\r\nY=%4\r\nW=60\r\nH=24\r\nWHAT=%5\r\n")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(20 + (i - 1) % 10 * 95)
                    .arg(40 + (i - 1) / 10 * 70)
                    .arg(i % 3);
    // Touch areas form a 6 x 5 grid, 150 apart across and 140 down; area 30 lies at 750, 560 and
    // ends at 870, 640. Each one leads to picture 001.
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("[TOUCH_%1]\r\nBILD=001\r\nX=%2\r\nY=%3\r\nW=120\r\nH=80\r\n")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg((i - 1) % 6 * 150)
                    .arg((i - 1) / 6 * 140);
    QFile ini(f.pics + QStringLiteral("BILD000.INI"));
    ini.open(QIODevice::WriteOnly);
    ini.write(text.toLatin1());
}

// Resident size in KiB from the VmRSS line of /proc/self/status; std::stol skips the spaces and
// stops at the unit, and 0 comes back when the line is missing.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The highest resident size the process has had.
long peakKiB() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in KiB, the same unit that residentKiB returns.
    return u.ru_maxrss;
}

// Each view is a 1024 x 768 bitmap plus an INI with only a title; only CreateViewPreviews is
// timed.
void BM_Previews50Views(benchmark::State& state) {
    setUp();
    Folder f;
    for (int i = 0; i < 50; ++i) {
        const QString n = ViewFile::NumberText(i);
        f.bitmap(n, QSize(1024, 768));
        QFile ini(f.pics + QStringLiteral("BILD") + n + QStringLiteral(".INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[INFO]\r\nANSICHT=View %1\r\n").arg(i).toLatin1());
    }
    // Registered first: the peak of the process is this build's peak. The
    // growth counts what the previews keep and what decoding needs at most.
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ViewModel m;
        ViewEditor editor(m);
        editor.services.letInputThrough = [] {};
        const long before = residentKiB();
        state.ResumeTiming();
        editor.CreateViewPreviews();
        state.PauseTiming();
        // Keeps the worst iteration of the larger of process peak and current size, less the size
        // before the build: 120000 KiB before and a 150000 KiB peak give 30000 KiB, about 29.3
        // MiB.
        growth = std::max(growth, std::max(peakKiB(), residentKiB()) - before);
        if (m.thumbs.size() != 50)
            state.SkipWithError("previews not built");
        state.ResumeTiming();
    }
    state.counters["growth_MiB"] = double(growth) / 1024.0;
}
BENCHMARK(BM_Previews50Views)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadAndShowView(benchmark::State& state) {
    setUp();
    Folder f;
    writeBigView(f);
    ViewModel m;
    ViewEditor editor(m);
    editor.services.mainTab = [] { return 1; };
    QImage screen(1024, 768, QImage::Format_RGB32);
    for (auto _ : state) {
        m.tag.clear();  // the picture is read again, as for another view
        editor.LoadBild(QStringLiteral("000"));
        // Posted events from showing the view run inside the timed loop, so their cost counts.
        QCoreApplication::processEvents();
    }
    // Checked once after the loop, on the model of the last load.
    if (m.ValueCount() != 100 || m.TouchCount() != 30)
        state.SkipWithError("view not built");
}
BENCHMARK(BM_LoadAndShowView)->Unit(benchmark::kMillisecond);

void BM_RefreshValuesUnchanged(benchmark::State& state) {
    setUp();
    Folder f;
    writeBigView(f);
    ViewModel m;
    ViewEditor editor(m);
    editor.LoadBild(QStringLiteral("000"));
    // An untimed first refresh sets every label, so each timed refresh finds nothing to change.
    editor.RefreshValues();
    for (auto _ : state)
        editor.RefreshValues();
}
BENCHMARK(BM_RefreshValuesUnchanged)->Unit(benchmark::kMicrosecond);

void BM_DragStepWithSnap(benchmark::State& state) {
    setUp();
    Folder f;
    writeBigView(f);
    ViewsPage page;
    page.resize(ViewsPage::kWidth, ViewsPage::kHeight);
    ViewEditor& editor = page.Editor();
    editor.services.startAnimation = [] {};
    ViewModel& m = page.Model();
    m.editMode = true;
    editor.LoadBild(QStringLiteral("000"));
    editor.showImageSetup();
    m.align = {true, true, 300};
    const ElementRef label{ElementKind::Value, 50};
    editor.SetFocus2(label);
    page.show();
    // Ten event rounds let the page finish showing before paints are counted.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    int paints = 0;
    struct PaintCount : QObject {
        int* n;
        explicit PaintCount(int* c) : n(c) {}
        // Counts canvas paint events and returns false, so each event still reaches the canvas.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    page.Canvas()->installEventFilter(&counter);
    int x = 250;
    for (auto _ : state) {
        // The pointer over the canvas, the drop through the snap, and what
        // changed on the canvas painted again.
        editor.picZiroDidirov_DragOver(x + 10, 200);
        editor.picZiroDidirov_DragDrop(label, x + 10, 200);
        QCoreApplication::processEvents();
        // x alternates between 250 and 320, so each drop moves the label 70 across rather than
        // onto the place where it already lies.
        x = x == 250 ? 320 : 250;
    }
    if (paints == 0)
        state.SkipWithError("the canvas was not painted");
}
BENCHMARK(BM_DragStepWithSnap)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, where the platform plugin is chosen, so the widgets render
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The second BM_Previews50Views row reports the counter growth_MiB, in MiB, against its own
    // limit.
    return kvzbench::RunBenchmarks(
        argc, argv,
        {{"BM_Previews50Views", "views: previews of 50 views of 1024 x 768", "<=500"},
         {"BM_Previews50Views", "views: memory growth while building 50 previews", "<=50", "growth_MiB", "MiB"},
         {"BM_LoadAndShowView", "views: loading and showing a view of 100 values and 30 touch areas", "<=30"},
         {"BM_RefreshValuesUnchanged", "views: live refresh of 100 values, nothing changed", "<=1000"},
         {"BM_DragStepWithSnap", "views: one drag step of the editor with the snap", "<=2000"}});
}
