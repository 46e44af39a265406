// The window's identification search, one probe against the training table:
// the 4-lane distances of app::NearestEntries beside the plain loop of one
// app::SquaredDistance per entry. Tables of the sample set's 24 entries up
// to the 200,000 a data file pane is measured with (window_bench.cpp).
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

app::FeatureVector Probe() {
  app::FeatureVector probe{};
  for (std::size_t j = 0; j < probe.size(); ++j) probe[j] = 0.5 + 0.02 * static_cast<double>(j % 5);
  return probe;
}

// What identification asks: the nearest entry, the earlier of equals.
app::TMatch PlainNearest(const app::FeatureVector& probe, const std::vector<app::FeatureVector>& rows) {
  app::TMatch best;
  for (std::size_t entry = 0; entry < rows.size(); ++entry) {
    const double distance = app::SquaredDistance(probe, rows[entry]);
    if (distance < best.Distance) best = {entry, distance};
  }
  return best;
}

void BM_WindowSearch4Lane(benchmark::State& state) {
  const auto rows = Table(static_cast<std::size_t>(state.range(0)));
  const app::FeatureVector probe = Probe();
  for (auto _ : state) benchmark::DoNotOptimize(app::NearestEntries(probe, rows, rows.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WindowSearchPlain(benchmark::State& state) {
  const auto rows = Table(static_cast<std::size_t>(state.range(0)));
  const app::FeatureVector probe = Probe();
  if (PlainNearest(probe, rows) != app::NearestEntries(probe, rows, rows.size()).front())
    state.SkipWithError("the plain loop finds another entry");
  for (auto _ : state) benchmark::DoNotOptimize(PlainNearest(probe, rows));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_WindowSearch4Lane)->Arg(24)->Arg(1000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowSearchPlain)->Arg(24)->Arg(1000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace
