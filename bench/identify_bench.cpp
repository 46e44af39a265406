// faceid-identify's leave-one-out: the whole evaluation of a data file of
// 1,000 and 10,000 BMP files read from the page cache, features included;
// the search alone; and beside it, as its peer, the window's search run once
// for every entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Search.h"
#include "bench/TrainingFolder.h"
#include "tests/BmpBuilder.h"
#include "tools/Evaluation.h"
#include "tools/EvaluationText.h"
#include "tools/TrainingSet.h"

namespace {

constexpr int kPicturesPerPerson = 20;

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// Each person a blocky backdrop of their own in the sampled corner, each
// picture of them that backdrop with noise of its own: every entry differs,
// and the entries of one person lie close together.
std::string PersonPicture(int i) {
  const auto person = static_cast<std::uint32_t>(i / kPicturesPerPerson);
  const auto picture = static_cast<std::uint32_t>(i);
  return testing_support::Bmp24(32, 32, [&](std::int32_t x, std::int32_t y) {
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    const int base = static_cast<int>(Mix(person, ux / 5, uy / 5) % 256);
    const int noise = static_cast<int>(Mix(picture + 7777u, ux, uy) % 41) - 20;
    const auto grey = static_cast<std::uint32_t>(std::clamp(base + noise, 0, 255));
    return grey * 0x010101u;
  });
}

const TTrainingFolder& People(int entries) {
  static TTrainingFolders sets(PersonPicture, [](int i) { return "Person " + std::to_string(i / kPicturesPerPerson); });
  return sets.Of(entries);
}

std::optional<tools::TTrainingSet> Trained(benchmark::State& state) {
  const TTrainingFolder& folder = People(static_cast<int>(state.range(0)));
  tools::TProgress quiet;
  tools::TFailure failure;
  std::optional<tools::TTrainingSet> set;
  set = tools::Train(folder.DataFile(), quiet, failure);
  if (!set) state.SkipWithError(("cannot train: " + failure.File + ": " + failure.Message).c_str());
  return set;
}

// What `faceid-identify --evaluate` does, but for writing the text out.
void BM_EvaluateDataFile(benchmark::State& state) {
  if (!Trained(state)) return;  // the files are made and read once before timing
  const TTrainingFolder& folder = People(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tools::TProgress quiet;
    tools::TFailure failure;
    const std::optional<tools::TTrainingSet> set = tools::Train(folder.DataFile(), quiet, failure);
    const tools::TEvaluation evaluation = tools::Evaluate(*set, quiet);
    const std::string text = tools::EvaluationText(*set, evaluation);
    benchmark::DoNotOptimize(text.data());
    state.counters["accuracy"] = static_cast<double>(evaluation.Right) / static_cast<double>(evaluation.Entries.size());
  }
}
BENCHMARK(BM_EvaluateDataFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search alone, on features already computed.
void BM_LeaveOneOut(benchmark::State& state) {
  const std::optional<tools::TTrainingSet> set = Trained(state);
  if (!set) return;
  for (auto _ : state) {
    tools::TProgress quiet;
    const tools::TEvaluation evaluation = tools::Evaluate(*set, quiet);
    benchmark::DoNotOptimize(evaluation.Right);
  }
}
BENCHMARK(BM_LeaveOneOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the window's search for every entry against the whole table,
// one thread, the entry itself skipped by asking for the two nearest.
void BM_LeaveOneOutByThePlainSearch(benchmark::State& state) {
  const std::optional<tools::TTrainingSet> set = Trained(state);
  if (!set) return;
  for (auto _ : state) {
    std::size_t right = 0;
    for (std::size_t entry : set->Analysed) {
      for (const app::TMatch& m : app::NearestEntries(set->Features[entry], set->Features, set->Features.size(), 2)) {
        if (m.Entry == entry) continue;
        right += set->Entries[m.Entry].Label == set->Entries[entry].Label;
        break;
      }
    }
    benchmark::DoNotOptimize(right);
  }
}
BENCHMARK(BM_LeaveOneOutByThePlainSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
