#include "runtime/text/NewLines.h"

#include <string_view>

namespace rt {
namespace {

constexpr std::string_view kBreak = "\r\n";

// The text up to and with its last break.
std::string_view WholeLines(std::string_view text) {
  const std::size_t last = text.rfind(kBreak);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + kBreak.size());
}

}  // namespace

TNewLines::TNewLines(const TTextPane& pane) : pane_(pane), seen_(WholeLines(pane.Text())) {}

std::vector<std::string> TNewLines::Take() {
  const std::string_view text = pane_.Text();
  const std::string_view whole = WholeLines(text);
  std::vector<std::string> lines;
  if (whole.size() > seen_.size() && whole.substr(0, seen_.size()) == seen_) {
    std::string_view added = whole.substr(seen_.size());
    while (!added.empty()) {
      const std::size_t brk = added.find(kBreak);
      lines.emplace_back(added.substr(0, brk));
      added.remove_prefix(brk + kBreak.size());
    }
    if (lines.size() > MOST_NEW_LINES)
      lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(MOST_NEW_LINES));
  }
  seen_.assign(whole);
  return lines;
}

}  // namespace rt
