// Files that used to hold the window for seconds to minutes: hostile
// metafiles drawn as the picture box and the open dialog's preview first
// draw them (goal: no more than the drawing's time, kMaxDrawTime, and a
// look at the clock, whatever the file; later paints copy the drawn image),
// each one's reading and drawing with what its budget was charged, the PNG
// bomb's load, and the WMF object table filled and churned.
//
// BM_HostileMetafileBudget builds against a tree without the budget too
// (metafile/Budget.h absent): then it gives the times alone, which is how
// the figures before it were taken.
#ifdef FACEID_BENCH_QT
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/OffscreenApplication.h"
#include "pictures/Graphic.h"
#include "metafile/MetafileReader.h"
#include "pictures/DecodeError.h"
#if __has_include("metafile/Budget.h")
#include "metafile/Budget.h"
#endif
#include "qt/pictures/MetafileRaster.h"
#include "qt/pictures/PictureDrawing.h"
#include "runtime/components/Picture.h"
#include "tests/metafile/HostileMetafiles.h"
#include "tests/PngBuilder.h"
#include "tests/TestSupport.h"

namespace {

struct TLoaded {
  std::string Name;
  std::unique_ptr<pictures::TGraphic> Graphic;  // null when reading refused the file
  double ReadMs = 0;
};

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::unique_ptr<pictures::TGraphic> ReadHostile(const testing_support::THostileMetafile& f) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(f.Bytes.data());
  try {
    return metafile::ReadMetafile(std::span(bytes, f.Bytes.size()),
                                  f.Emf ? metafile::MetafileFormat::Enhanced : metafile::MetafileFormat::Windows);
  } catch (const pictures::DecodeError&) {
    return nullptr;
  }
}

// The hostile set at full size, built once.
const std::vector<testing_support::THostileMetafile>& FullSet() {
  static const std::vector<testing_support::THostileMetafile> files = testing_support::HostileMetafiles(true);
  return files;
}

// The same, loaded once.
const std::vector<TLoaded>& Hostile() {
  static const std::vector<TLoaded> loaded = [] {
    std::vector<TLoaded> out;
    for (const testing_support::THostileMetafile& f : FullSet()) {
      const auto start = std::chrono::steady_clock::now();
      std::unique_ptr<pictures::TGraphic> graphic = ReadHostile(f);
      out.push_back({f.Name, std::move(graphic), Milliseconds(start)});
    }
    return out;
  }();
  return loaded;
}

// The picture box: the picture's top-left corner at one picture pixel to a
// device pixel, in the box's 64 x 67 design pixels. The preview: the whole
// picture fitted into the 160-pixel square inside the dialog's frame.
void Draw(const pictures::TGraphic& graphic, bool preview) {
  QImage image(preview ? QSize(160, 160) : QSize(64, 67), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  if (preview)
    qtface::DrawPictureFitted(painter, graphic, QRect(1, 1, 158, 158));
  else
    qtface::DrawPictureCorner(painter, graphic, QSize(64, 67), 1.0);
}

// Each iteration draws every file once; the counters give each file's mean
// and the worst of them.
void BM_HostileMetafileDrawing(benchmark::State& state) {
  OffscreenApplication();
  const bool preview = state.range(0) != 0;
  const std::vector<TLoaded>& files = Hostile();
  std::vector<double> total(files.size(), 0);
  for (const TLoaded& f : files)
    if (f.Graphic) Draw(*f.Graphic, preview);  // glyph caches and fonts, as a first paint fills them
  for (auto _ : state) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!files[i].Graphic) continue;
      qtface::ForgetMetafileImages();
      const auto start = std::chrono::steady_clock::now();
      Draw(*files[i].Graphic, preview);
      total[i] += Milliseconds(start);
    }
  }
  double worst = 0;
  const auto n = static_cast<double>(state.iterations());
  for (std::size_t i = 0; i < files.size(); ++i) {
    state.counters[files[i].Name + "_ms"] = total[i] / n;
    worst = std::max(worst, total[i] / n);
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_HostileMetafileDrawing)->ArgName("preview")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// One file of the set (by index): its reading (read_ms; refused 1 when the
// reader refused it), then the picture box's and the preview's first
// drawings together (box_ms, preview_ms), and what their budgets were
// charged: the reading's pixels, records, points, clip rectangles and
// region scans, the drawings' points, clip rectangles, glyphs and checks
// of the time, and the part that ran out (spent: 0 none, 1 + the part).
void BM_HostileMetafileBudget(benchmark::State& state) {
  OffscreenApplication();
  const testing_support::THostileMetafile& f = FullSet().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(f.Name);
  std::unique_ptr<pictures::TGraphic> graphic;
  double read = 0, box = 0, preview = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    graphic = ReadHostile(f);
    read += Milliseconds(start);
    if (!graphic) continue;
    qtface::ForgetMetafileImages();
    start = std::chrono::steady_clock::now();
    Draw(*graphic, false);
    box += Milliseconds(start);
    start = std::chrono::steady_clock::now();
    Draw(*graphic, true);
    preview += Milliseconds(start);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = read / n;
  state.counters["box_ms"] = box / n;
  state.counters["preview_ms"] = preview / n;
  state.counters["refused"] = graphic ? 0 : 1;
#if __has_include("metafile/Budget.h")
  using metafile::TBudgetPart;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(f.Bytes.data());
  metafile::TBudget reading(metafile::TBudgetLimits::Reading());
  std::unique_ptr<metafile::TMetafile> m;
  try {
    m = metafile::ReadMetafile(std::span(bytes, f.Bytes.size()),
                               f.Emf ? metafile::MetafileFormat::Enhanced : metafile::MetafileFormat::Windows, reading);
  } catch (const pictures::DecodeError&) {
  }
  auto spent = [](const metafile::TBudget& b) { return b.Spent() ? 1.0 + static_cast<double>(b.SpentOn()) : 0.0; };
  for (TBudgetPart part : {TBudgetPart::Pixels, TBudgetPart::Records, TBudgetPart::Points, TBudgetPart::ClipRects,
                           TBudgetPart::RegionScans})
    state.counters[std::string("read_") + metafile::BudgetPartName(part)] = static_cast<double>(reading.Used(part));
  state.counters["read_spent"] = spent(reading);
  if (!m) return;
  for (const bool inPreview : {false, true}) {
    const QSize size = inPreview ? qtface::FittedSize(QSize(m->Width(), m->Height()), QSize(158, 158))
                                 : QSize(m->Width(), m->Height()).boundedTo(QSize(64, 67));
    const QRectF target = inPreview ? QRectF(QPointF(0, 0), QSizeF(size)) : QRectF(0, 0, m->Width(), m->Height());
    metafile::TBudget drawing;
    (void)qtface::DrawMetafile(*m, size, target, drawing);
    const std::string view = inPreview ? "preview_" : "box_";
    for (TBudgetPart part : {TBudgetPart::Points, TBudgetPart::ClipRects, TBudgetPart::Glyphs, TBudgetPart::Time})
      state.counters[view + (part == TBudgetPart::Time ? "checks" : metafile::BudgetPartName(part))] =
          static_cast<double>(drawing.Used(part));
    state.counters[view + "spent"] = spent(drawing);
  }
#endif
}
BENCHMARK(BM_HostileMetafileBudget)
    ->DenseRange(0, static_cast<int>(testing_support::HostileMetafiles(false).size() +
                                     testing_support::kFullOnlyHostileMetafiles) - 1)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// An icon whose 8 MiB PNG entry holds a 1024 x 1024 16-bit interlaced image
// and then deflated zeros: about 8 GB to inflate after the last row.
void BM_PngBombLoad(benchmark::State& state) {
  static const testing_support::ScratchDir dir;
  static const std::string path = [] {
    const std::string p = dir / "bomb.ico";
    testing_support::WriteFile(p, testing_support::PngBombIcon(1024, std::size_t{8} << 20));
    return p;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(rt::LoadGraphicFromFile(path));
}
BENCHMARK(BM_PngBombLoad)->Unit(benchmark::kMillisecond);

// A WMF that fills its table of 65,535 slots with brushes, and then deletes
// and creates an object a million times near the top of the table.
void BM_WmfObjectTableFill(benchmark::State& state) {
  const std::string bytes = testing_support::WmfObjectTableFill(65535, static_cast<int>(state.range(0)));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (auto _ : state)
    benchmark::DoNotOptimize(metafile::ReadMetafile(std::span(data, bytes.size()), metafile::MetafileFormat::Windows));
  state.counters["file_mb"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_WmfObjectTableFill)->ArgName("churn")->Arg(0)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
