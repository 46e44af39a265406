// The window answering while pictures are drawn. Each hostile metafile at
// full size is opened into the real window's picture box and into the open
// dialog's preview, on the offscreen platform (or the one the environment
// names). Opening reads the file on the window's thread, as it must; what is
// timed comes after. A timer ticks every 2 ms on the window's thread: the
// longest gap between ticks, from the opening until both pictures are shown,
// is the longest the window could not answer (goal: under 100 ms). Beside it,
// in the same run, the peer: the same pictures drawn on the window's thread,
// as the views drew them at paint before they drew in the background. Then
// 離開 clicked (a posted click, as input comes) just after the opening: the
// time until the window has closed (goal: under 2 s). The idle window's
// longest gap is the control: what the machine's load alone gives.
#ifdef FACEID_BENCH_QT
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "bench/OffscreenApplication.h"
#include "qt/FormWindow.h"
#include "qt/PicturePreview.h"
#include "qt/QtText.h"
#include "qt/drawing/BackgroundPicture.h"
#include "qt/drawing/PictureImages.h"
#include "runtime/components/Picture.h"
#include "runtime/text/Exception.h"
#include "tests/metafile/HostileMetafiles.h"
#include "tests/TestSupport.h"

namespace {

struct TFile {
  std::string Name, Path;
};

// The hostile set at full size, written once: those the readers take (the
// rest are refused at opening, with nothing to draw).
const std::vector<TFile>& Files() {
  static const testing_support::ScratchDir dir;
  static const std::vector<TFile> files = [] {
    std::vector<TFile> out;
    for (const testing_support::THostileMetafile& f : testing_support::HostileMetafiles(true)) {
      const std::string path = dir / (f.Name + (f.Emf ? ".emf" : ".wmf"));
      testing_support::WriteFile(path, f.Bytes);
      try {
        rt::LoadGraphicFromFile(path);
        rt::LoadGraphicFromFile(path, rt::TLoadFor::Preview);
        out.push_back({f.Name, path});
      } catch (const rt::Exception&) {
      }
    }
    return out;
  }();
  return files;
}

bool Drawing(const QWidget& view) {
  const auto pictures = view.findChildren<qtface::TBackgroundPicture*>();
  return std::any_of(pictures.begin(), pictures.end(), [](const auto* p) { return p->Drawing(); });
}

// Runs the window's events until `done` or 10 s; returns the longest gap
// between the ticks of a 2 ms timer, in milliseconds, and in `took` the time
// until done.
template <typename Done>
double LongestGap(QApplication& app, Done done, double& took, const std::function<void()>& first = {}) {
  QElapsedTimer clock, since;
  qint64 longest = 0;
  bool ran = !first;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, since.nsecsElapsed());
    since.restart();
    if (!ran) {
      ran = true;
      first();
    }
  });
  clock.start();
  since.start();
  tick.start(2);
  while ((!ran || !done()) && clock.elapsed() < 10000) app.processEvents(QEventLoop::AllEvents, 2);
  longest = std::max(longest, since.nsecsElapsed());
  took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return static_cast<double>(longest) / 1e6;
}

struct TViews {
  TViews() : window(form) {
    window.RunCreate();
    window.show();
    preview.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&preview)) std::abort();
    box = window.ComponentWidget("Image1");
    area = preview.findChild<QWidget*>(QStringLiteral("PicturePreviewArea"));
  }
  // Opens the file in both views, and paints them as an expose would.
  void Open(const std::string& path) {
    form.Image1.Picture.LoadFromFile(path);
    preview.ShowFile(qtface::PathToQString(path));
    box->repaint();
    area->repaint();
  }
  bool Drawing() const { return ::Drawing(*box) || ::Drawing(*area); }

  TForm1 form;
  qtface::TFormWindow window;
  qtface::TPicturePreview preview;
  QWidget* box = nullptr;
  QWidget* area = nullptr;
};

void BM_WindowAnswersWhilePicturesAreDrawn(benchmark::State& state) {
  QApplication& app = OffscreenApplication();
  const std::vector<TFile>& files = Files();
  double worstGap = 0, worstSync = 0, worstShown = 0, worstExit = 0, idleGap = 0;
  for (auto _ : state) {
    // The control: the longest gap of an idle window on this (shared) machine.
    {
      TViews views;
      QElapsedTimer idle;
      idle.start();
      double unused = 0;
      idleGap = LongestGap(app, [&] { return idle.elapsed() >= 2000; }, unused);
    }
    for (const TFile& f : files) {
      double shown = 0, unused = 0;
      // In the background.
      {
        TViews views;
        views.Open(f.Path);
        const double gap = LongestGap(app, [&] { return !views.Drawing(); }, shown);
        state.counters[f.Name + "_gap_ms"] = gap;
        state.counters[f.Name + "_shown_ms"] = shown;
        worstGap = std::max(worstGap, gap);
        worstShown = std::max(worstShown, shown);
      }
      // The peer: both drawn on the window's thread, as a paint did.
      {
        TViews views;
        views.form.Image1.Picture.LoadFromFile(f.Path);
        const std::shared_ptr<const pictures::TGraphic> graphic = views.form.Image1.Picture.Shared();
        const double gap = LongestGap(app, [] { return true; }, unused, [&] {
          qtface::CornerImage(*graphic, views.box->size(), views.box->devicePixelRatioF(), {});
          qtface::FittedImage(*graphic, views.area->contentsRect().size(), views.area->devicePixelRatioF(), {});
        });
        state.counters[f.Name + "_sync_ms"] = gap;
        worstSync = std::max(worstSync, gap);
      }
      // 離開 as soon as the file is open.
      {
        TViews views;
        views.Open(f.Path);
        QWidget* leave = views.window.ComponentWidget("Button3");
        const QPointF at = QRectF(leave->rect()).center();
        QCoreApplication::postEvent(leave, new QMouseEvent(QEvent::MouseButtonPress, at, leave->mapToGlobal(at),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(leave, new QMouseEvent(QEvent::MouseButtonRelease, at, leave->mapToGlobal(at),
                                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        double closed = 0;
        LongestGap(app, [&] { return !views.window.isVisible(); }, closed);
        if (views.window.isVisible()) state.SkipWithError("the window did not close");
        worstExit = std::max(worstExit, closed);
      }
    }
  }
  state.counters["idle_gap_ms"] = idleGap;
  state.counters["worst_gap_ms"] = worstGap;
  state.counters["worst_sync_ms"] = worstSync;
  state.counters["sync_over_background"] = worstGap > 0 ? worstSync / worstGap : 0;
  state.counters["worst_shown_ms"] = worstShown;
  state.counters["worst_leave_ms"] = worstExit;
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_WindowAnswersWhilePicturesAreDrawn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
#endif
