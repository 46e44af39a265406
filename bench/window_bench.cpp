// The training run in the real window on the offscreen platform: the panes
// must take 21 lines per entry without laying the whole pane out each time.
#ifdef FACEID_BENCH_WINDOW
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/Form1.h"
#include "qt/FormWindow.h"
#include "runtime/components/Application.h"
#include "tests/BmpBuilder.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "faceid_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// A data file of n entries over small distinct BMPs, written once per size.
std::string DataFile(int entries) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("faceid-window-bench-" + std::to_string(entries));
  const std::string data = (folder / "data.txt").string();
  if (std::filesystem::exists(data)) return data;
  std::filesystem::create_directories(folder);
  std::ofstream list(data, std::ios::binary);
  for (int i = 0; i < entries; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    std::ofstream(folder / name, std::ios::binary) << testing_support::Bmp24(32, 32, [i](std::int32_t x, std::int32_t y) {
      const auto grey = static_cast<std::uint32_t>((x * 7 + y * 3 + i * 11) % 256);
      return grey | (grey << 8) | (grey << 16);
    });
    list << name << ",Person " << i << "\r\n";
  }
  return data;
}

void BM_WindowTraining(benchmark::State& state) {
  QApplication& app = App();
  const std::string data = DataFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    TForm1 form;
    qtface::TFormWindow window(form);
    window.RunCreate();
    window.show();
    app.processEvents();
    form.LoadDataFile(data);
    window.SyncPanes();
    app.processEvents();
    auto* train = qobject_cast<QAbstractButton*>(window.ComponentWidget("Button2"));
    state.ResumeTiming();
    train->click();  // the handler, then the panes brought in step
    app.processEvents();
    window.repaint();
    state.PauseTiming();
    if (form.Memo2.Lines.Count() != 21 * state.range(0)) state.SkipWithError("training did not list every entry");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowTraining)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
#endif
