/*
 * Splits a data line into picture path and label at its first comma, and places a relative picture
 * path under the data file's folder.
 */
#include "app/DataFile.h"

namespace app {

TDataEntry SplitDataLine(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {std::string(), std::string(line)};
  return {std::string(line.substr(0, comma)), std::string(line.substr(comma + 1))};
}

std::string ResolvePicturePath(std::string_view path, std::string_view dataFolder) {
  if (dataFolder.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  std::string resolved(dataFolder);
  // Reading back() is valid here: the early return leaves only a non-empty dataFolder, and the
  // slash is added only when it is missing.
  if (resolved.back() != '/') resolved += '/';
  resolved += path;
  return resolved;
}

}  // namespace app
