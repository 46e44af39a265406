#include "bench/TrainingFolder.h"

TTrainingFolder::TTrainingFolder(int entries, const TMaker& picture, const TMaker& label) {
  std::string data;
  for (int i = 0; i < entries; ++i) {
    const std::string name = "face" + std::to_string(i) + ".bmp";
    testing_support::WriteFile(folder_ / name, picture(i));
    data += name + "," + label(i) + "\r\n";
  }
  testing_support::WriteFile(DataFile(), data);
}

const TTrainingFolder& TTrainingFolders::Of(int entries) {
  std::unique_ptr<TTrainingFolder>& folder = folders_[entries];
  if (!folder) folder = std::make_unique<TTrainingFolder>(entries, picture_, label_);
  return *folder;
}
