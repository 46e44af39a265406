// The feature engine's cost per picture: the capture of the sample and the
// power iteration, on the worst case and on an ordinary picture.
// BM_PowerMethodFaceLike is the floor the capture and identification are
// measured against.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/FaceLike.h"
#include "engine/Pwd.h"
#include "pictures/Bitmap.h"

namespace {

using GreyPicture = std::int32_t (*)(std::int32_t x, std::int32_t y);

// A picture of 30 x 30 pixels in the form the pixel read gives them.
class TBenchCanvas final : public pictures::TCanvas {
 public:
  explicit TBenchCanvas(GreyPicture picture) : Picture(picture) {}

  pictures::TColor GetPixel(std::int32_t x, std::int32_t y) const override {
    if (x < 0 || y < 0 || x >= TPWD::SAMPLE_SIZE || y >= TPWD::SAMPLE_SIZE) {
      return pictures::CLR_INVALID;
    }
    return static_cast<pictures::TColor>(Picture(x, y)) * 0x010101u;
  }

 private:
  GreyPicture Picture;
};

// Two eigenvalues of equal magnitude: the iteration runs to its limit.
std::int32_t Checkerboard(std::int32_t x, std::int32_t y) { return (x + y) % 2 != 0 ? 255 : 0; }

std::int32_t Gradient(std::int32_t x, std::int32_t y) { return 40 + 4 * x + 2 * y; }

void PowerMethodOn(benchmark::State& state, GreyPicture picture) {
  const TPWDPtr engine = TPWD::Create();
  const TBenchCanvas canvas(picture);
  engine->Capture(TPWD::SAMPLE_SIZE, TPWD::SAMPLE_SIZE, canvas);
  engine->ToGray();
  std::int32_t status = 0;
  for (auto _ : state) {
    status = engine->PowerMethod();
    benchmark::DoNotOptimize(status);
    benchmark::ClobberMemory();
  }
  state.counters["status"] = status;
}

void BM_PowerMethodCheckerboard(benchmark::State& state) { PowerMethodOn(state, Checkerboard); }
void BM_PowerMethodFaceLike(benchmark::State& state) { PowerMethodOn(state, FaceLike); }
void BM_PowerMethodGradient(benchmark::State& state) { PowerMethodOn(state, Gradient); }

// The sample read from a decoded bitmap, as the window reads it.
std::unique_ptr<pictures::TBitmap> FaceLikeBitmap() {
  std::vector<pictures::TColor> pixels;
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 64; ++x) pixels.push_back(static_cast<pictures::TColor>(FaceLike(x, y)) * 0x010101u);
  return pictures::TBitmap::FromPixels(64, 64, std::move(pixels));
}

void CaptureToGray(benchmark::State& state, const pictures::TCanvas& canvas) {
  const TPWDPtr engine = TPWD::Create();
  for (auto _ : state) {
    engine->Capture(TPWD::SAMPLE_SIZE, TPWD::SAMPLE_SIZE, canvas);
    engine->ToGray();
    benchmark::ClobberMemory();
  }
}

void BM_CaptureToGray30x30(benchmark::State& state) {
  const auto bitmap = FaceLikeBitmap();
  CaptureToGray(state, bitmap->Canvas());
}

// The same bitmap seen only through its pixel read, one call per pixel: how
// the sample was read before the rows were.
class TPixelByPixel final : public pictures::TCanvas {
 public:
  explicit TPixelByPixel(const pictures::TCanvas& canvas) : canvas_(canvas) {}
  pictures::TColor GetPixel(std::int32_t x, std::int32_t y) const override { return canvas_.GetPixel(x, y); }

 private:
  const pictures::TCanvas& canvas_;
};

void BM_CaptureToGray30x30PixelByPixel(benchmark::State& state) {
  const auto bitmap = FaceLikeBitmap();
  const TPixelByPixel canvas(bitmap->Canvas());
  CaptureToGray(state, canvas);
}

BENCHMARK(BM_PowerMethodCheckerboard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PowerMethodFaceLike)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PowerMethodGradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureToGray30x30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureToGray30x30PixelByPixel)->Unit(benchmark::kMicrosecond);

}  // namespace
