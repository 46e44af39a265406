#include "bench/TrainingFolder.h"

#include <stdlib.h>

#include <fstream>

TTrainingFolder::TTrainingFolder(int entries, const std::function<std::string(int)>& picture,
                                 const std::function<std::string(int)>& label) {
  std::string pattern = (std::filesystem::temp_directory_path() / "faceid-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  std::string data;
  for (int i = 0; i < entries; ++i) {
    const std::string name = "face" + std::to_string(i) + ".bmp";
    std::ofstream(folder_ / name, std::ios::binary) << picture(i);
    data += name + "," + label(i) + "\r\n";
  }
  std::ofstream(folder_ / "data.txt", std::ios::binary) << data;
}

TTrainingFolder::~TTrainingFolder() {
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}
