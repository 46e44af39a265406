#pragma once
// The training data file's entries: a picture path, a comma, a label.
#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// A path this short names no picture file ("x.bmp" already takes 5 bytes):
// the entry keeps its label but its picture is not analysed.
inline constexpr std::size_t LONGEST_SKIPPED_PATH = 3;

// Whether a training run analyses the picture of an entry with this path.
inline bool NamesAPicture(std::string_view path) { return path.size() > LONGEST_SKIPPED_PATH; }

struct TDataEntry {
  std::string Path;   // the bytes before the first comma; empty without a comma
  std::string Label;  // the bytes after it; the whole line without a comma
};

// Splits at the first comma, trimming nothing. In Big5 a comma byte is never
// part of a double-byte character, so the split is safe in every code page.
TDataEntry SplitDataLine(std::string_view line);

// The file a picture path names: an absolute path as it is, a relative one
// under dataFolder (the folder of the data file the pane was loaded from), or
// under the current directory when dataFolder is empty.
std::string ResolvePicturePath(std::string_view path, std::string_view dataFolder);

}  // namespace app
