#include "app/DataFile.h"

#include <unistd.h>

#include <climits>

namespace app {

TDataEntry SplitDataLine(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {std::string(), std::string(line)};
  return {std::string(line.substr(0, comma)), std::string(line.substr(comma + 1))};
}

std::string FolderOf(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(fileName.substr(0, slash));
}

std::string AbsoluteFolderOf(std::string_view fileName) {
  std::string folder = FolderOf(fileName);
  if (!folder.empty() && folder.front() == '/') return folder;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
  std::string absolute = cwd;
  if (!folder.empty()) {
    if (absolute.back() != '/') absolute += '/';
    absolute += folder;
  }
  return absolute;
}

std::string ResolvePicturePath(std::string_view path, std::string_view dataFolder) {
  if (dataFolder.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  std::string resolved(dataFolder);
  if (resolved.back() != '/') resolved += '/';
  resolved += path;
  return resolved;
}

}  // namespace app
