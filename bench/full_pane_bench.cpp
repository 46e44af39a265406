// The largest data file the pane takes (MEMO_CAPACITY bytes of LF, the most
// lines a file can bring), loaded into the real window's data-file pane on
// the offscreen platform, and each action a user may take then, timed until
// the window answers again (goal: 2 s each, or 1.2 times what a bare
// QPlainTextEdit takes for the same work, in BM_BarePane of the same run):
// training, identifying, a paste of the same lines, select-all and delete,
// clearing, and a click on the mode switch after each. Counters: seconds of
// the window thread's processor time per action, and the process's peak
// resident memory in MB (goal: below 1 GB); run each benchmark alone for its
// peak.
#ifdef FACEID_BENCH_WINDOW
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <string>

#include "app/Form1.h"
#include "bench/OffscreenApplication.h"
#include "qt/FormWindow.h"
#include "runtime/text/TextPane.h"
#include "runtime/components/Application.h"
#include "tests/BmpBuilder.h"
#include "tests/ScriptedHosts.h"
#include "tests/TestSupport.h"

namespace {

// The window's thread does all the work: its processor time is what the
// action takes on a machine that is not shared, which the wall clock of a
// busy one is not.
double Seconds(const std::function<void()>& action) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double start = now();
  action();
  return now() - start;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

const QString& FullPaneText() {
  static const QString text(static_cast<qsizetype>(rt::TTextPane::MEMO_CAPACITY), QLatin1Char('\n'));
  return text;
}

void BM_FullPane(benchmark::State& state) {
  QApplication& app = OffscreenApplication();
  const testing_support::ScratchDir dir;
  const std::string data = dir / "full.txt";
  testing_support::WriteFile(data, std::string(rt::TTextPane::MEMO_CAPACITY, '\n'));
  const std::string probe = dir / "probe.bmp";
  testing_support::WriteFile(probe, testing_support::Bmp24(32, 32, [](std::int32_t x, std::int32_t y) {
                               const auto grey = static_cast<std::uint32_t>((x * 7 + y * 3) % 256);
                               return grey | (grey << 8) | (grey << 16);
                             }));
  testing_support::TCapturedMessages messages;
  rt::TMessageHost* const host = rt::Application().Messages;
  rt::Application().Messages = &messages;
  for (auto _ : state) {
    TForm1 form;
    qtface::TFormWindow window(form);
    window.RunCreate();
    window.show();
    app.processEvents();
    auto* pane = qobject_cast<QPlainTextEdit*>(window.ComponentWidget("Memo3"));
    auto click = [&](const char* name) {
      QTest::mouseClick(window.ComponentWidget(name), Qt::LeftButton);
      app.processEvents();
      window.repaint();
    };
    // The mode switch's other item and back: what the window does after
    // each action.
    auto modeClick = [&] {
      return Seconds([&] {
        form.RadioGroup1.SetItemIndex(1 - form.RadioGroup1.ItemIndex());
        window.SyncPanes();
        app.processEvents();
        window.repaint();
      });
    };
    auto settle = [&] {
      window.SyncPanes();
      app.processEvents();
      window.repaint();
    };
    state.counters["load_s"] = Seconds([&] {
      form.LoadDataFile(data);
      settle();
    });
    state.counters["train_s"] = Seconds([&] { click("Button2"); });
    state.counters["train_click_s"] = modeClick();  // now Analysis
    // As a dropped picture opens: the full log refuses its line.
    rt::Application().Run([&] { form.OpenPicture(probe); });
    settle();
    state.counters["identify_s"] = Seconds([&] { click("Button4"); });
    state.counters["identify_click_s"] = modeClick();
    QGuiApplication::clipboard()->setText(FullPaneText());
    pane->setFocus();
    pane->moveCursor(QTextCursor::End);
    state.counters["paste_s"] = Seconds([&] {
      QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
      settle();
    });
    state.counters["paste_click_s"] = modeClick();
    state.counters["select_all_delete_s"] = Seconds([&] {
      pane->selectAll();
      QTest::keyClick(pane, Qt::Key_Delete);
      settle();
    });
    state.counters["select_all_delete_click_s"] = modeClick();
    state.counters["clear_s"] = Seconds([&] { click("Button6"); });
    state.counters["clear_click_s"] = modeClick();
    if (form.Memo3.Lines.Count() != 0) state.SkipWithError("select-all and delete left lines");
  }
  rt::Application().Messages = host;
  // A training run over four million lines outgrows the log pane's capacity.
  state.counters["error_boxes"] = static_cast<double>(messages.Boxes.size());
  state.counters["peak_mb"] = PeakMegabytes();
}
BENCHMARK(BM_FullPane)->Unit(benchmark::kSecond)->Iterations(1);

// The same lines in a bare QPlainTextEdit: shown, pasted, selected and
// deleted, cleared; and the lines a training run over them leaves in the log
// pane, "--處理完成--" for each entry until the pane's growth capacity,
// appended as the window's pane appends them.
void BM_BarePane(benchmark::State& state) {
  QApplication& app = OffscreenApplication();
  for (auto _ : state) {
    QPlainTextEdit pane;
    pane.resize(400, 300);
    pane.show();
    app.processEvents();
    auto settle = [&] {
      app.processEvents();
      pane.repaint();
    };
    state.counters["load_s"] = Seconds([&] {
      pane.setPlainText(FullPaneText());
      settle();
    });
    QGuiApplication::clipboard()->setText(FullPaneText());
    pane.setFocus();
    pane.moveCursor(QTextCursor::End);
    state.counters["paste_s"] = Seconds([&] {
      QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
      settle();
    });
    state.counters["select_all_delete_s"] = Seconds([&] {
      pane.selectAll();
      QTest::keyClick(&pane, Qt::Key_Delete);
      settle();
    });
    pane.setPlainText(FullPaneText());
    settle();
    state.counters["clear_s"] = Seconds([&] {
      pane.clear();
      settle();
    });
    const QString logLine = QString::fromUtf8("--\xE8\x99\x95\xE7\x90\x86\xE5\xAE\x8C\xE6\x88\x90--\n");  // --處理完成--
    QString log;
    const std::size_t logLines = rt::TTextPane::MEMO_GROWTH_CAPACITY / (logLine.toUtf8().size() + 1);
    log.reserve(static_cast<qsizetype>(logLines) * logLine.size());
    for (std::size_t i = 0; i < logLines; ++i) log += logLine;
    state.counters["train_log_s"] = Seconds([&] {
      QTextCursor end(pane.document());
      end.movePosition(QTextCursor::End);
      end.insertText(log);
      settle();
    });
  }
  state.counters["peak_mb"] = PeakMegabytes();
}
BENCHMARK(BM_BarePane)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
#endif
