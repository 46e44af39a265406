// Memory kept per file dialog: 200 of the window's open-picture dialogs (with
// the preview, on the sample set's folder, a picture selected) opened and
// cancelled, beside 200 of Qt's own non-native QFileDialog alone, in one run.
// The counters are what each kind of dialog left in the heap in use (glibc's
// mallinfo2), after a few of each to warm Qt's caches up.
#ifdef FACEID_BENCH_QT
#include <malloc.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench/OffscreenApplication.h"
#include "qt/DialogHost.h"
#include "runtime/components/Dialogs.h"

namespace {

constexpr int kWarmUp = 10;
constexpr int kDialogs = 200;

// Cancels the dialog that is about to run, once its loop has started.
void CancelSoon() {
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) static_cast<QDialog*>(modal)->reject();
  });
}

// The heap in use now: what the program holds, whatever malloc keeps free,
// once the objects a dialog left to be deleted later are gone.
long HeapInUse() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  return static_cast<long>(mallinfo2().uordblks);
}

void BM_FileDialogMemory(benchmark::State& state) {
  OffscreenApplication();
  const QString folder = QStringLiteral(FACEID_SAMPLES_DIR "/probes");
  qtface::TQtDialogHost host;
  rt::TDialogRequest request;
  request.Kind = rt::TDialogKind::OpenPicture;
  request.Filter = "Bitmaps (*.bmp)|*.bmp";
  request.InitialDir = FACEID_SAMPLES_DIR "/probes";
  request.FileName = FACEID_SAMPLES_DIR "/probes/ben.bmp";
  auto ours = [&] {
    CancelSoon();
    host.RunFileDialog(request);
  };
  auto bare = [&] {
    QFileDialog dialog(nullptr, QString(), folder, QStringLiteral("Bitmaps (*.bmp)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(folder + QStringLiteral("/ben.bmp"));
    CancelSoon();
    dialog.exec();
  };
  // Alternating, so that Qt's caches warm up for both alike; each dialog's
  // growth is counted for its kind.
  long oursGrowth = 0, bareGrowth = 0;
  for (auto _ : state) {
    for (int i = 0; i < kWarmUp + kDialogs; ++i) {
      const bool counted = i >= kWarmUp;
      long before = HeapInUse();
      ours();
      if (counted) oursGrowth += HeapInUse() - before;
      before = HeapInUse();
      bare();
      if (counted) bareGrowth += HeapInUse() - before;
    }
  }
  state.counters["faceid_bytes_per_dialog"] = static_cast<double>(oursGrowth) / kDialogs;
  state.counters["bare_qt_bytes_per_dialog"] = static_cast<double>(bareGrowth) / kDialogs;
  state.counters["faceid_over_200_dialogs_kib"] = static_cast<double>(oursGrowth) / 1024;
  state.counters["bare_qt_over_200_dialogs_kib"] = static_cast<double>(bareGrowth) / 1024;
}
BENCHMARK(BM_FileDialogMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
#endif
