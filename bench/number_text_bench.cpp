/*
 * Times the runtime's number-to-text conversions. FloatToStr is timed on single values: feature
 * components, a tiny scientific value and the largest double. It is also timed over a 20-component
 * feature vector, reported per value. IntToStr is timed on a small value, a six-digit one and
 * INT32_MIN. Each FloatToStr benchmark makes one untimed call before its loop.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "runtime/text/NumberText.h"

namespace {

// Feature components as the listings write them: values in [0, 1], the
// largest one exactly 1.
constexpr std::array<double, 20> kFeatures = {
    0.929323184534323, 1.0,   0.7071067811865476, 0.898139135382266, 0.5,
    0.333333333333333, 0.0001, 0.00012345,        0.999999999999999, 0.123456789012345,
    0.25,              0.75,  0.612372435695794,  0.0000999,         0.987654321,
    0.4,               0.6,   0.05,               0.866025403784439, 0.1,
};

void FloatToStrOne(benchmark::State& state, double value) {
  rt::FloatToStr(value);  // builds the power table outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(rt::FloatToStr(value));
}
BENCHMARK_CAPTURE(FloatToStrOne, feature_0_929323184534323, 0.929323184534323);
BENCHMARK_CAPTURE(FloatToStrOne, feature_1, 1.0);
BENCHMARK_CAPTURE(FloatToStrOne, feature_sqrt_half, 0.7071067811865476);
BENCHMARK_CAPTURE(FloatToStrOne, scientific_1_5e_7, 1.5e-7);
BENCHMARK_CAPTURE(FloatToStrOne, large_1_79e308, 1.7976931348623157e308);

void FloatToStrFeatureVector(benchmark::State& state) {
  // The same untimed first call as FloatToStrOne, with any value.
  rt::FloatToStr(0.5);
  for (auto _ : state) {
    for (const double feature : kFeatures) benchmark::DoNotOptimize(rt::FloatToStr(feature));
  }
  // Counts each of the 20 conversions as one item, so 1,000 iterations report 20,000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFeatures.size()));
}
BENCHMARK(FloatToStrFeatureVector);

void IntToStrOne(benchmark::State& state, std::int32_t value) {
  for (auto _ : state) benchmark::DoNotOptimize(rt::IntToStr(value));
}
BENCHMARK_CAPTURE(IntToStrOne, small_7, 7);
BENCHMARK_CAPTURE(IntToStrOne, ticks_123456, 123456);
// INT32_MIN has no positive counterpart in std::int32_t.
BENCHMARK_CAPTURE(IntToStrOne, min_int32, INT32_MIN);

}  // namespace
