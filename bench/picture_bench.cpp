// Opening a bitmap and running the engine's sampling on it, against QImage
// loading the same file. The program only ever reads a picture's top-left
// corner, so of a large picture the reader keeps that corner and a thumbnail,
// read at load with positioned reads: open + analysis of a 6000 x 6000
// picture costs about what it costs for a picture the size of that corner,
// and its memory is a small part of the decoded size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Pwd.h"
#include "pictures/Bitmap.h"
#include "runtime/components/Picture.h"
#include "tests/BmpBuilder.h"

#ifdef FACEID_BENCH_QT
#include <QImage>
#include <QImageReader>
#include <QString>
#endif

namespace {

constexpr std::int32_t kLargeSide = 6000;
constexpr std::int32_t kSmallWidth = 640;
constexpr std::int32_t kSmallHeight = 480;

// Writes a 24-bit bottom-up BMP with a colour gradient.
void WriteBmp24(const std::string& path, std::int32_t width, std::int32_t height) {
  const std::string bytes = testing_support::Bmp24(width, height, [](std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(((x ^ y) & 0xFF) | ((y & 0xFF) << 8) | ((x & 0xFF) << 16));
  });
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The two pictures, written once into a temp folder removed at exit.
class Pictures {
 public:
  static const Pictures& Get() {
    static const Pictures pictures;
    return pictures;
  }
  std::string Large;
  std::string Small;

 private:
  Pictures() {
    std::string pattern = (std::filesystem::temp_directory_path() / "faceid-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    Large = (dir_ / "large.bmp").string();
    Small = (dir_ / "small.bmp").string();
    WriteBmp24(Large, kLargeSide, kLargeSide);
    WriteBmp24(Small, kSmallWidth, kSmallHeight);
#ifdef FACEID_BENCH_QT
    // Qt refuses pictures over 128 MiB by default; the 6000 x 6000 one is 137 MiB.
    QImageReader::setAllocationLimit(0);
#endif
  }
  ~Pictures() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TPWD& Engine() {
  static TPWD::Ptr engine = TPWD::Create();
  return *engine;
}

// What one analysis of the window does with a picture file: load it into the
// picture, take its drawing surface, sample the 30 x 30 corner (900 pixel
// reads) and turn it into grey levels.
std::int32_t OpenAndAnalyse(const std::string& path) {
  rt::TPicture picture;
  picture.LoadFromFile(path);
  const pictures::TBitmap* bitmap = picture.Bitmap();
  if (bitmap == nullptr) throw std::runtime_error("not a bitmap");
  TPWD& engine = Engine();
  engine.Capture(TPWD::SAMPLE_SIZE, TPWD::SAMPLE_SIZE, bitmap->Canvas());
  engine.ToGray();
  return engine.Gray[29][29];
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The growth of the peak resident set over `work`, in bytes: the peak is
// reset to the current size first.
long PeakGrowth(const std::function<void()>& work) {
  auto status = [](const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1L;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::strncmp(line, field, n) == 0) kb = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
    return kb;
  };
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  const long before = status("VmRSS:");
  work();
  const long peak = status("VmHWM:");
  return (peak - before) * 1024;
}

constexpr double kDecodedLargeBytes = double{kLargeSide} * kLargeSide * 4;

void BM_OpenAndAnalyse(benchmark::State& state, bool large) {
  const std::string& path = large ? Pictures::Get().Large : Pictures::Get().Small;
  Engine();
  // The first open of the run, before any heap the loop leaves behind.
  const long growth = PeakGrowth([&] { OpenAndAnalyse(path); });
  for (auto _ : state) benchmark::DoNotOptimize(OpenAndAnalyse(path));
  if (large) state.counters["peak_rss_growth_over_decoded"] = static_cast<double>(growth) / kDecodedLargeBytes;
  state.counters["peak_rss_growth_kib"] = static_cast<double>(growth) / 1024;
}
BENCHMARK_CAPTURE(BM_OpenAndAnalyse, bmp_6000x6000_24bit, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenAndAnalyse, bmp_640x480_24bit, false)->Unit(benchmark::kMicrosecond);

#ifdef FACEID_BENCH_QT
bool QtLoad(const std::string& path) {
  QImage image(QString::fromStdString(path));
  return !image.isNull();
}

void BM_QImageLoad(benchmark::State& state, bool large) {
  const std::string& path = large ? Pictures::Get().Large : Pictures::Get().Small;
  if (!QtLoad(path)) {
    state.SkipWithError("QImage could not load the picture");
    return;
  }
  const long growth = PeakGrowth([&] { QtLoad(path); });
  for (auto _ : state) benchmark::DoNotOptimize(QtLoad(path));
  if (large) state.counters["peak_rss_growth_over_decoded"] = static_cast<double>(growth) / kDecodedLargeBytes;
  state.counters["peak_rss_growth_kib"] = static_cast<double>(growth) / 1024;
}
BENCHMARK_CAPTURE(BM_QImageLoad, bmp_6000x6000_24bit, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QImageLoad, bmp_640x480_24bit, false)->Unit(benchmark::kMicrosecond);

// Both, alternating in one loop so that they meet the same machine state;
// the counter is how many times longer QImage takes than our open + analysis.
void BM_SideBySide(benchmark::State& state) {
  const std::string& path = Pictures::Get().Large;
  OpenAndAnalyse(path);
  double ours = 0, qt = 0;
  for (auto _ : state) {
    ours += Seconds([&] { benchmark::DoNotOptimize(OpenAndAnalyse(path)); });
    qt += Seconds([&] {
      if (!QtLoad(path)) throw std::runtime_error("QImage failed");
    });
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["qimage_ms"] = qt / n * 1e3;
  state.counters["qimage_over_ours"] = qt / ours;
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

}  // namespace
