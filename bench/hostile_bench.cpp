// Files that used to hold the window for seconds to minutes: hostile
// metafiles drawn as the picture box and the open dialog's preview first
// draw them (goal: no more than the drawing's deadline, kMaxDrawTime, and a
// look at the clock, whatever the file; later paints copy the drawn image),
// the PNG bomb's load, and the WMF object table filled and churned.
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
#include "qt/pictures/MetafileRaster.h"
#include "qt/pictures/PictureDrawing.h"
#include "runtime/components/Picture.h"
#include "tests/metafile/HostileMetafiles.h"
#include "tests/PngBuilder.h"
#include "tests/TestSupport.h"

namespace {

struct TLoaded {
  std::string Name;
  std::unique_ptr<pictures::TGraphic> Graphic;
};

// The hostile set at full size, loaded once.
const std::vector<TLoaded>& Hostile() {
  static const std::vector<TLoaded> loaded = [] {
    std::vector<TLoaded> out;
    for (testing_support::THostileMetafile& f : testing_support::HostileMetafiles(true)) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(f.Bytes.data());
      out.push_back({f.Name, metafile::ReadMetafile(
                                 std::span(bytes, f.Bytes.size()),
                                 f.Emf ? metafile::MetafileFormat::Enhanced : metafile::MetafileFormat::Windows)});
    }
    return out;
  }();
  return loaded;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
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
  for (const TLoaded& f : files) Draw(*f.Graphic, preview);  // glyph caches and fonts, as a first paint fills them
  for (auto _ : state) {
    for (std::size_t i = 0; i < files.size(); ++i) {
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
