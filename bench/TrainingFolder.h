#pragma once
// A folder of BMP files and the data file that names them, made for a
// benchmark and removed after it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tests/TestSupport.h"

class TTrainingFolder {
 public:
  using TMaker = std::function<std::string(int)>;

  // Entry i is the file "face<i>.bmp" holding picture(i), with label(i).
  TTrainingFolder(int entries, const TMaker& picture, const TMaker& label);

  std::string DataFile() const { return folder_ / "data.txt"; }

 private:
  testing_support::ScratchDir folder_;
};

// One folder per number of entries, made on first use and kept for the run,
// so that a benchmark's repetitions read the same files.
class TTrainingFolders {
 public:
  TTrainingFolders(TTrainingFolder::TMaker picture, TTrainingFolder::TMaker label)
      : picture_(std::move(picture)), label_(std::move(label)) {}
  const TTrainingFolder& Of(int entries);

 private:
  TTrainingFolder::TMaker picture_, label_;
  std::map<int, std::unique_ptr<TTrainingFolder>> folders_;
};
