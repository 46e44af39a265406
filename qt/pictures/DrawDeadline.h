#pragma once
// What one drawing of a metafile may cost: its time. A metafile is drawn
// once into an image when it is first shown (MetafileRaster.h) and every
// later paint copies that image, so the cost is paid once, and a file that
// would hold the window longer than this is drawn as far as this goes.
// Real drawings take a few to tens of milliseconds: LibreOffice's slides of
// gradients and photos among them (bench/metafile_bench.cpp).
#include <chrono>
#include <cstddef>
#include <limits>

namespace qtface {

// Enough for any drawing a person made, and with both views drawing a file
// for the first time (picture box and preview) well inside the 2 s in which
// the window must answer.
inline constexpr std::chrono::milliseconds kMaxDrawTime{400};

class TDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit TDeadline(Clock::duration budget = kMaxDrawTime) : end_(Clock::now() + budget) {}
  // A deadline that passes at the check after `checks` checks, whatever the
  // time: what the tests end a drawing with.
  static TDeadline AfterChecks(std::size_t checks) {
    TDeadline d(Clock::duration::max() / 2);
    d.checksLeft_ = checks;
    return d;
  }

  // Whether the time is up. The drawing checks at every record, at every
  // batch of a long outline, at every character of text the file spaces and
  // once before a string it does not.
  bool Passed() {
    if (passed_) return true;
    if (checksLeft_ != kNoCount) {
      passed_ = checksLeft_ == 0;
      if (!passed_) --checksLeft_;
      return passed_;
    }
    passed_ = Clock::now() >= end_;
    return passed_;
  }

 private:
  static constexpr std::size_t kNoCount = std::numeric_limits<std::size_t>::max();
  Clock::time_point end_;
  std::size_t checksLeft_ = kNoCount;
  bool passed_ = false;
};

}  // namespace qtface
