// A LibreOffice slide of a photo, three gradients and text (the writers'
// set's lo_slide.emf, or the metafile FACEID_BENCH_METAFILE names), drawn as
// the picture box draws it (at its natural size) and as the open dialog's
// preview does (fitted into 158 pixels), each time anew; and painted again
// once drawn.
#ifdef FACEID_BENCH_QT
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/OffscreenApplication.h"
#include "pictures/Graphic.h"
#include "runtime/components/Picture.h"
#include "tests/TestSupport.h"
#include "qt/pictures/MetafileRaster.h"
#include "qt/pictures/PictureDrawing.h"

namespace {

// Throws the loader's message when the file does not open.
const pictures::TGraphic* Slide() {
  static const std::unique_ptr<pictures::TGraphic> slide = []() -> std::unique_ptr<pictures::TGraphic> {
    const char* path = std::getenv("FACEID_BENCH_METAFILE");
    return rt::LoadGraphicFromFile(path != nullptr ? std::string(path)
                                                   : testing_support::TestData("metafile-writers/lo_slide.emf"));
  }();
  return slide.get();
}

void Draw(const pictures::TGraphic& graphic, bool preview) {
  const QSize natural(graphic.Width(), graphic.Height());
  QImage image(preview ? QSize(160, 160) : natural, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  if (preview)
    qtface::DrawPictureFitted(painter, graphic, QRect(1, 1, 158, 158));
  else
    qtface::DrawPictureCorner(painter, graphic, natural, 1.0);
}

// Drawn from its records every time, as the first paint after opening it.
void BM_SlideDrawing(benchmark::State& state) {
  OffscreenApplication();
  const pictures::TGraphic* slide = Slide();
  const bool preview = state.range(0) != 0;
  Draw(*slide, preview);  // fonts and glyph caches, as the first paint fills them
  for (auto _ : state) {
    qtface::ForgetMetafileImages();
    Draw(*slide, preview);
  }
}
BENCHMARK(BM_SlideDrawing)->ArgName("preview")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Painted again, as every expose after the first.
void BM_SlideRepaint(benchmark::State& state) {
  OffscreenApplication();
  const pictures::TGraphic* slide = Slide();
  const bool preview = state.range(0) != 0;
  Draw(*slide, preview);
  for (auto _ : state) Draw(*slide, preview);
}
BENCHMARK(BM_SlideRepaint)->ArgName("preview")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
