#include "tools/TrainingSet.h"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "engine/Pwd.h"
#include "runtime/components/Picture.h"
#include "runtime/text/Exception.h"
#include "runtime/text/Folder.h"
#include "runtime/text/TextPane.h"
#include "tools/Parallel.h"
#include "tools/Translation.h"

namespace tools {

std::vector<TAnalysis> AnalyseFiles(const std::vector<std::string>& given, bool stopAtFailure, TProgress& progress) {
  // Each file is analysed once, however often it is given.
  std::vector<std::string> files;
  std::vector<std::size_t> fileOf;
  fileOf.reserve(given.size());
  std::unordered_map<std::string, std::size_t> known;
  for (const std::string& file : given) {
    const auto [at, added] = known.try_emplace(file, files.size());
    if (added) files.push_back(file);
    fileOf.push_back(at->second);
  }

  std::vector<TAnalysis> results(files.size());
  const unsigned workers = WorkerCount();
  // One engine for each worker; every analysis starts afresh, so which engine
  // analyses a picture changes nothing in its features.
  std::vector<TPWDPtr> engines(std::min<std::size_t>(workers, std::max<std::size_t>(files.size(), 1)));
  for (TPWDPtr& engine : engines) engine = TPWD::Create();
  std::atomic<std::size_t> firstFailure{files.size()};

  progress.Start(N_("pictures analysed"), files.size());
  ParallelFor(
      files.size(), static_cast<unsigned>(engines.size()),
      [&](std::size_t i, unsigned worker) {
        if (stopAtFailure && i > firstFailure.load()) return;
        TAnalysis& result = results[i];
        try {
          const std::unique_ptr<pictures::TGraphic> picture = rt::LoadGraphicFromFile(files[i]);
          app::AnalysePicture(*engines[worker], rt::CanvasOf(*picture), result.Features);
        } catch (const rt::Exception& e) {
          result.Failure = e.Message;
          for (std::size_t seen = firstFailure.load(); i < seen && !firstFailure.compare_exchange_weak(seen, i);) {
          }
        }
      },
      [&](std::size_t finished) { progress.Update(finished); });
  progress.Finish();

  std::vector<TAnalysis> analyses;
  analyses.reserve(given.size());
  for (std::size_t file : fileOf) analyses.push_back(results[file]);
  return analyses;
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
  set.DataFolder = rt::FolderOf(dataFile);

  std::vector<std::string> files;   // the picture of each entry that names one
  std::vector<std::size_t> entryOf;  // the entry of each of those pictures
  const auto lines = static_cast<std::size_t>(pane.Count());
  set.Entries.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    set.Entries.push_back(app::SplitDataLine(pane[static_cast<std::int32_t>(i)]));
    if (!app::NamesAPicture(set.Entries.back().Path)) continue;
    files.push_back(set.PictureFile(i));
    entryOf.push_back(i);
  }

  const std::vector<TAnalysis> analyses = AnalyseFiles(files, true, progress);
  set.Features.assign(lines, app::FeatureVector{});
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (analyses[k].Failure) {
      failure = {files[k], *analyses[k].Failure};
      return std::nullopt;
    }
    set.Features[entryOf[k]] = analyses[k].Features;
    set.Analysed.push_back(entryOf[k]);
  }
  return set;
}

}  // namespace tools
