#pragma once
// A data file trained on as the window's training run trains on it, for the
// tools: the file read as the window's data pane reads it, every line an
// entry, each picture analysed once, many pictures on all cores at once.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/Analysis.h"
#include "app/DataFile.h"
#include "tools/Progress.h"

namespace tools {

// A file that could not be used: the file as it was opened, and the system's
// message (without the error box's final ".").
struct TFailure {
  std::string File;
  std::string Message;
};

// What the analysis of one picture file gave.
struct TAnalysis {
  app::FeatureVector Features{};
  std::optional<std::string> Failure;  // the system's message
};

// Loads each file as a picture and analyses it, as a training run does with
// the picture an entry names: one result for each file given, a file given
// more than once analysed once. With stopAtFailure, files first given after
// the first that fails are left undone (their results are of no use); every
// file before it is analysed.
std::vector<TAnalysis> AnalyseFiles(const std::vector<std::string>& files, bool stopAtFailure, TProgress& progress);

struct TTrainingSet {
  std::string DataFolder;                    // where relative picture paths are read from
  std::vector<app::TDataEntry> Entries;      // one for every line of the data file
  std::vector<app::FeatureVector> Features;  // one for every entry; 0.0 for one not analysed
  std::vector<std::size_t> Analysed;         // the entries whose picture was analysed, in order
  // The file an analysed entry's picture was read from.
  std::string PictureFile(std::size_t entry) const;
};

// Trains on the data file. On failure, the data file that could not be read
// or the first picture, in the file's order, that could not be analysed: the
// picture the window's training run stops at.
std::optional<TTrainingSet> Train(const std::string& dataFile, TProgress& progress, TFailure& failure);

}  // namespace tools
