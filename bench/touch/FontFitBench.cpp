// Font size fitting runs for every value label of a view that loads and on
// every drag step in the view editor: one search should stay well below a
// frame time.
#include "KvzBenchmarkMain.h"

#include <QGuiApplication>

#include "touch/FontSizeControl.h"
#include "touch/TouchUi.h"

static void BM_CalcFontSize(benchmark::State& state) {
  static int argc = 1;
  static char arg0[] = "touch_bench";
  static char* argv[] = {arg0, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  uFontsizeControl fs;
  const QFont font = touch::screenFont("Arial", 10, true);
  int w = 40;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fs.CalcFontSize(font, w, 30, QStringLiteral("245.7")));
    w = w >= 400 ? 40 : w + 7;  // a label being resized
  }
}
BENCHMARK(BM_CalcFontSize);

int main(int argc, char** argv) {
  return kvzbench::RunBenchmarks(argc, argv, {{"BM_CalcFontSize", "touch: one font size search of a value label", "-"}});
}
