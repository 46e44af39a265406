#include "runtime/text/NewLines.h"

#include <algorithm>

namespace rt {

TNewLines::TNewLines(const TTextPane& pane) : pane_(pane) { Note(); }

void TNewLines::Note() {
  changes_ = pane_.Revision();
  adds_ = pane_.AddCount();
  addedLines_ = pane_.AddedLines();
}

std::vector<std::string> TNewLines::Take() {
  const bool onlyAdded = pane_.Revision() - changes_ == pane_.AddCount() - adds_;
  const std::uint64_t added = pane_.AddedLines() - addedLines_;
  Note();
  std::vector<std::string> lines;
  if (!onlyAdded) return lines;
  const auto count = static_cast<std::uint64_t>(pane_.Count());
  const std::uint64_t told = std::min({added, count, static_cast<std::uint64_t>(MOST_NEW_LINES)});
  for (std::uint64_t i = count - told; i < count; ++i) lines.push_back(pane_[static_cast<std::int32_t>(i)]);
  return lines;
}

}  // namespace rt
