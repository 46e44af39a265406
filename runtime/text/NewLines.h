#pragma once
// The lines added to a pane since it was last asked: what a face tells a
// screen reader of the status log after each action, as a seeing user reads
// it there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/text/TextPane.h"

namespace rt {

// A training run logs a line per entry; speaking more of one action than its
// last lines floods the listener, and the log itself keeps them all.
inline constexpr std::size_t MOST_NEW_LINES = 40;

class TNewLines {
 public:
  // What the pane holds now is not new.
  explicit TNewLines(const TTextPane& pane);

  // The lines Add put at the end since the last call (or since the start),
  // oldest first, at most the last MOST_NEW_LINES of them. None when the
  // text changed in any other way meanwhile: a clear, or the user's typing,
  // which the screen reader follows by itself.
  std::vector<std::string> Take();

 private:
  void Note();

  const TTextPane& pane_;
  std::uint64_t changes_ = 0;
  std::uint64_t adds_ = 0;
  std::uint64_t addedLines_ = 0;
};

}  // namespace rt
