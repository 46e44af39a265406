#pragma once
// A count in the program's number text. The number texts take 32-bit
// integers; no count of a data set reaches past them, and one that did would
// read as the largest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "runtime/text/NumberText.h"

namespace tools {

inline std::string CountText(std::size_t n) {
  constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return rt::IntToStr(static_cast<std::int32_t>(std::min(n, kMost)));
}

}  // namespace tools
