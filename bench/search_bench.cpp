// The window's identification search, one probe against the training table
// (app::NearestEntries, one app::SquaredDistance per entry): tables of the
// sample set's 24 entries up to the 200,000 a data file pane is measured
// with (window_bench.cpp).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "app/Search.h"

namespace {

std::vector<app::FeatureVector> Table(std::size_t entries) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> feature(0.0, 1.0);
  std::vector<app::FeatureVector> rows(entries);
  for (app::FeatureVector& row : rows)
    for (double& value : row) value = feature(random);
  return rows;
}

void BM_WindowSearch(benchmark::State& state) {
  const auto rows = Table(static_cast<std::size_t>(state.range(0)));
  app::FeatureVector probe{};
  for (std::size_t j = 0; j < probe.size(); ++j) probe[j] = 0.5 + 0.02 * static_cast<double>(j % 5);
  for (auto _ : state) benchmark::DoNotOptimize(app::NearestEntries(probe, rows, rows.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowSearch)->Arg(24)->Arg(1000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace
