#pragma once
// The lines added at the end of a pane since it was last asked: what a face
// tells a screen reader of the status log after each action, as a seeing user
// reads it there.
#include <cstddef>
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

  // The complete lines added at the end since the last call (or since the
  // start), oldest first, at most the last MOST_NEW_LINES of them. None when
  // the text changed before its end: a clear, or the user's edit.
  std::vector<std::string> Take();

 private:
  const TTextPane& pane_;
  // The pane's text up to its last break when last asked. The log is short
  // (a line an action, one a training entry): comparing with a copy is the
  // simplest sure sign that only its end grew.
  std::string seen_;
};

}  // namespace rt
