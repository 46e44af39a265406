#pragma once
// A folder of BMP files and the data file that names them, made for a
// benchmark and removed after it.
#include <filesystem>
#include <functional>
#include <string>

class TTrainingFolder {
 public:
  // Entry i is the file "face<i>.bmp" holding picture(i), with label(i).
  TTrainingFolder(int entries, const std::function<std::string(int)>& picture,
                  const std::function<std::string(int)>& label);
  ~TTrainingFolder();
  TTrainingFolder(const TTrainingFolder&) = delete;
  TTrainingFolder& operator=(const TTrainingFolder&) = delete;

  bool Ok() const { return !folder_.empty(); }
  std::string DataFile() const { return (folder_ / "data.txt").string(); }

 private:
  std::filesystem::path folder_;
};
