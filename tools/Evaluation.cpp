/*
 * Runs leave-one-out over the analysed entries of a training set and tallies the result. Evaluate
 * splits the entries into chunks of kEntriesPerItem, searched in parallel, each worker with its
 * own scratch buffer. It then numbers the labels so that those of left-out entries come first, and
 * fills the per-label tallies, the confusion cells and the overall count right. Percentage formats
 * a share for the reports.
 */
#include "tools/Evaluation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "runtime/text/NumberText.h"
#include "tools/LeaveOneOut.h"
#include "tools/Parallel.h"
#include "tools/Translation.h"

namespace tools {
namespace {

// Entries searched in one piece of work: enough to fill the search's passes
// of several probes, few enough to spread the work evenly.
constexpr std::size_t kEntriesPerItem = 64;

// Gives each label a dense index on first sight: try_emplace stores labels.size() only for a new
// label, which is then appended so the index points at it.
std::size_t LabelIndex(std::unordered_map<std::string, std::size_t>& indices, std::vector<std::string>& labels,
                       const std::string& label) {
  const auto [at, added] = indices.try_emplace(label, labels.size());
  if (added) labels.push_back(label);
  return at->second;
}

}  // namespace

bool TEvaluation::NamedRight(std::size_t k) const {
  return Named[k].Entry != app::NO_ENTRY && LabelLeftOut[k] == LabelNamed[k];
}

TEvaluation Evaluate(const TTrainingSet& set, TProgress& progress) {
  TEvaluation evaluation;
  evaluation.Entries = set.Analysed;
  const std::size_t count = evaluation.Entries.size();
  evaluation.Named.resize(count);

  const tools::TLeaveOneOut search(set.Features);
  const unsigned workers = WorkerCount();
  // One buffer per worker, chosen by the worker number ParallelFor passes, so no two threads share
  // a buffer.
  std::vector<std::vector<double>> scratch(workers);
  // Rounds up: 130 entries make 3 items, the last holding 2 entries.
  const std::size_t items = (count + kEntriesPerItem - 1) / kEntriesPerItem;
  progress.Start(N_("entries left out"), count);
  ParallelFor(
      items, workers,
      [&](std::size_t item, unsigned worker) {
        const std::size_t first = item * kEntriesPerItem;
        const std::size_t n = std::min(kEntriesPerItem, count - first);
        search.NearestOthers(std::span(evaluation.Entries).subspan(first, n),
                             std::span(evaluation.Named).subspan(first, n), scratch[worker]);
      },
      [&](std::size_t finished) { progress.Update(std::min(count, finished * kEntriesPerItem)); });
  progress.Finish();

  std::unordered_map<std::string, std::size_t> indices;
  // All left-out labels are numbered before any label that was only named, which keeps Labels[0,
  // Rows()) those of the entries left out.
  for (std::size_t entry : evaluation.Entries)
    evaluation.LabelLeftOut.push_back(LabelIndex(indices, evaluation.Labels, set.Entries[entry].Label));
  // Sized before named labels can add more, so Tallies has a row only for the labels left out.
  evaluation.Tallies.resize(evaluation.Labels.size());
  for (std::size_t k = 0; k < count; ++k) {
    const app::TMatch& named = evaluation.Named[k];
    const std::size_t row = evaluation.LabelLeftOut[k];
    const std::size_t column = named.Entry == app::NO_ENTRY
                                   ? app::NO_ENTRY
                                   : LabelIndex(indices, evaluation.Labels, set.Entries[named.Entry].Label);
    evaluation.LabelNamed.push_back(column);
    ++evaluation.Tallies[row].Entries;
    // An entry named by no entry counts in its label's Entries but in no confusion cell, and never
    // as right.
    if (column == app::NO_ENTRY) continue;
    ++evaluation.Confusion[{row, column}];
    if (row == column) {
      ++evaluation.Tallies[row].Right;
      ++evaluation.Right;
    }
  }
  return evaluation;
}

std::string Percentage(std::size_t right, std::size_t total) {
  if (total == 0) return "0%";
  // Rounded in tenths of a percent: 191 of 200 gives 955, shown as 95.5%.
  double tenths = std::round(1000.0 * static_cast<double>(right) / static_cast<double>(total));
  // Not all right is never 100%, and some right never 0%.
  if (right < total) tenths = std::min(tenths, 999.0);
  if (right > 0) tenths = std::max(tenths, 1.0);
  return rt::FloatToStr(tenths / 10.0) + "%";
}

}  // namespace tools
