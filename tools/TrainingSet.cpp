#include "tools/TrainingSet.h"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "engine/Pwd.h"
#include "runtime/components/Picture.h"
#include "runtime/text/Exception.h"
#include "runtime/text/TextPane.h"
#include "tools/Parallel.h"

namespace tools {
namespace {

// An entry whose path names no picture.
constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);

}  // namespace

std::vector<TAnalysis> AnalyseFiles(const std::vector<std::string>& files, bool stopAtFailure, TProgress& progress) {
  std::vector<TAnalysis> results(files.size());
  const unsigned workers = WorkerCount();
  // One engine for each worker; every analysis starts afresh, so which engine
  // analyses a picture changes nothing in its features.
  std::vector<TPWDPtr> engines(std::min<std::size_t>(workers, std::max<std::size_t>(files.size(), 1)));
  for (TPWDPtr& engine : engines) engine = TPWD::Create();
  std::atomic<std::size_t> firstFailure{files.size()};

  progress.Start("pictures analysed", files.size());
  ParallelFor(
      files.size(), static_cast<unsigned>(engines.size()),
      [&](std::size_t i, unsigned worker) {
        if (stopAtFailure && i > firstFailure.load()) return;
        TAnalysis& result = results[i];
        try {
          const std::unique_ptr<rt::TGraphic> picture = rt::LoadGraphicFromFile(files[i]);
          app::AnalysePicture(*engines[worker], rt::CanvasOf(*picture), result.Features);
        } catch (const rt::Exception& e) {
          result.Failure = e.Message;
          for (std::size_t seen = firstFailure.load(); i < seen && !firstFailure.compare_exchange_weak(seen, i);) {
          }
        }
        result.Done = true;
      },
      [&](std::size_t finished) { progress.Update(finished); });
  progress.Finish();
  return results;
}

std::string TTrainingSet::PictureFile(std::size_t entry) const {
  return app::ResolvePicturePath(Entries[entry].Path, DataFolder);
}

std::optional<TTrainingSet> Train(const std::string& dataFile, TProgress& progress, TFailure& failure) {
  TTrainingSet set;
  // The data file is read as the window's pane reads it: the same line ends,
  // the same stop at a NUL byte, the same limit on its size.
  rt::TTextPane pane;
  try {
    pane.LoadFromFile(dataFile);
  } catch (const rt::Exception& e) {
    failure = {dataFile, e.Message};
    return std::nullopt;
  }
  set.DataFolder = app::AbsoluteFolderOf(dataFile);

  // Each picture file is analysed once, however many entries name it.
  std::vector<std::string> files;
  std::vector<std::size_t> fileOf;
  std::unordered_map<std::string, std::size_t> known;
  const auto lines = static_cast<std::size_t>(pane.Count());
  set.Entries.reserve(lines);
  fileOf.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    set.Entries.push_back(app::SplitDataLine(pane[static_cast<std::int32_t>(i)]));
    if (!app::NamesAPicture(set.Entries.back().Path)) {
      fileOf.push_back(kNoFile);
      continue;
    }
    const auto [at, added] = known.try_emplace(set.PictureFile(i), files.size());
    if (added) files.push_back(at->first);
    fileOf.push_back(at->second);
  }

  const std::vector<TAnalysis> analyses = AnalyseFiles(files, true, progress);
  set.Features.assign(lines, app::FeatureVector{});
  for (std::size_t i = 0; i < lines; ++i) {
    if (fileOf[i] == kNoFile) continue;
    const TAnalysis& analysis = analyses[fileOf[i]];
    if (analysis.Failure) {
      failure = {files[fileOf[i]], *analysis.Failure};
      return std::nullopt;
    }
    set.Features[i] = analysis.Features;
    set.Analysed.push_back(i);
  }
  return set;
}

}  // namespace tools
