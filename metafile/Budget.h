#pragma once
// What the work on one picture may cost, and what it has cost so far. The
// reading of a metafile is charged with one budget; each drawing of it with
// another of the same limits. Reading is charged every count but not the
// time: the counts bound it (bench/hostile_bench.cpp), and a file that
// loads must load on a busy machine as on an idle one. Every stage charges what it is about to take
// (pixels it decodes, kept or not; records; points; clip rectangles and
// region scans; glyphs) before it allocates, against what is left, and
// checks the time between steps. The first part to run out spends the whole
// budget: every later charge and check fails, so whichever stage ran out,
// the work ends the same way. A reader then refuses the file (TooLarge); a
// drawing stops where it is and says it is not whole.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stop_token>
#include <utility>

namespace metafile {

// The largest metafile read: it bounds the number of records (at least 6
// bytes each), not what they cost; the limits below do that.
inline constexpr std::size_t kMaxMetafileBytes = std::size_t{64} << 20;

// Pixels held at once: 64 MiB at 4 bytes each. Reading: every bitmap
// decoded, kept or not (a drawing's photos, a 4,000 x 4,000 one among them).
// Drawing: every image drawn into. More than a screen of any size shows.
inline constexpr std::size_t kMaxPixels = std::size_t{1} << 24;
// Drawing records and clip steps: beyond this a "drawing" is a dump, and
// the display list would pass a few hundred megabytes.
inline constexpr std::size_t kMaxRecords = 1'000'000;
// Points of the whole display list: 256 MB of coordinates.
inline constexpr std::size_t kMaxPoints = 16'000'000;
// Points of one shape (a polyline, polygon set or path): what one record
// hands the painter at once.
inline constexpr std::size_t kMaxShapePoints = 1'000'000;
// Rectangles of clip regions: read from the file, and made when a clip is
// found in pixels. A region a writer makes of an ellipse at print
// resolution has a few thousand.
inline constexpr std::size_t kMaxClipRects = 1'000'000;
// Scans of WMF regions read (each a row of rectangles).
inline constexpr std::size_t kMaxRegionScans = 1'000'000;
// Characters drawn in one drawing: a page of text is a few thousand.
inline constexpr std::size_t kMaxGlyphs = 100'000;
// A build under AddressSanitizer runs a drawing several times slower than a
// release build: its times grow to match, so that what it cuts short is
// what a release build would cut short too, and its tests of real files
// draw them whole on a busy machine.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kSanitizerSlowdown = 10;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

// One drawing: enough for any drawing a person made (real drawings take a
// few to tens of milliseconds, LibreOffice's slides of gradients and photos
// among them: bench/metafile_bench.cpp), and with both views drawing a file
// for the first time (picture box and preview) well inside the 2 s in
// which the window must answer.
inline constexpr std::chrono::milliseconds kMaxDrawTime{400 * kSanitizerSlowdown};
// One drawing of a whole picture at its natural size by a tool that holds
// no window (faceid-inspect --draw), which must draw all of it or refuse:
// real drawings at their natural size take up to a few hundred
// milliseconds on a busy machine, and a refused hostile file still ends
// within 2 s.
inline constexpr std::chrono::milliseconds kMaxWholeDrawTime{1000 * kSanitizerSlowdown};

enum class TBudgetPart : std::uint8_t { Pixels, Records, Points, ClipRects, RegionScans, Glyphs, Time };
inline constexpr std::size_t kBudgetParts = 7;

// What a budget allows of each part; the time is `Time`.
struct TBudgetLimits {
  std::array<std::size_t, kBudgetParts> Counts = {kMaxPixels, kMaxRecords, kMaxPoints, kMaxClipRects,
                                                   kMaxRegionScans, kMaxGlyphs, 0};
  std::chrono::steady_clock::duration Time = kMaxDrawTime;
  // Checks of the time after which it is up, whatever the clock says: what
  // the tests and the fuzzer end a drawing with, the same on every run.
  std::size_t Checks = std::numeric_limits<std::size_t>::max();

  // What reading a file is charged with: the counts, and no time.
  static TBudgetLimits Reading() {
    TBudgetLimits l;
    l.Time = std::chrono::hours(24);
    return l;
  }
};

class TBudget {
 public:
  using Clock = std::chrono::steady_clock;
  // Starts now. A stop requested on `stop` (by another thread: the picture
  // it draws is no longer wanted) spends the budget at the next check.
  explicit TBudget(const TBudgetLimits& limits = {}, std::stop_token stop = {})
      : limits_(limits), end_(Clock::now() + limits.Time), stop_(std::move(stop)), checksLeft_(limits.Checks) {}
  // A budget of the usual limits whose time is up at the check after `checks`.
  static TBudget AfterChecks(std::size_t checks) {
    TBudgetLimits l;
    l.Time = Clock::duration::max() / 2;
    l.Checks = checks;
    return TBudget(l);
  }

  // Takes `n` of `part`; false, and the budget spent, when less is left.
  bool Charge(TBudgetPart part, std::size_t n) {
    if (spent_) return false;
    const auto i = static_cast<std::size_t>(part);
    if (n > limits_.Counts[i] - used_[i]) return Spend(part);
    used_[i] += n;
    return true;
  }
  // What is left of `part`: what an allocation is checked against.
  std::size_t Left(TBudgetPart part) const {
    const auto i = static_cast<std::size_t>(part);
    return spent_ ? 0 : limits_.Counts[i] - used_[i];
  }
  // Whether the budget is spent: by a part that ran out, by the time, or by
  // a stop. Every stage checks it between steps.
  bool Passed() {
    if (spent_) return true;
    ++used_[static_cast<std::size_t>(TBudgetPart::Time)];
    if (checksLeft_ != std::numeric_limits<std::size_t>::max()) {
      if (checksLeft_ == 0) return Spend(TBudgetPart::Time), true;
      --checksLeft_;
    } else if (Clock::now() >= end_) {
      return Spend(TBudgetPart::Time), true;
    }
    if (stop_.stop_requested()) return Spend(TBudgetPart::Time), true;
    return false;
  }

  bool Spent() const { return spent_; }
  // The part that spent the budget; meaningful once Spent().
  TBudgetPart SpentOn() const { return spentOn_; }
  // What was taken of `part` (of Time: the checks made).
  std::size_t Used(TBudgetPart part) const { return used_[static_cast<std::size_t>(part)]; }
  const TBudgetLimits& Limits() const { return limits_; }
  Clock::duration Elapsed() const { return Clock::now() - (end_ - limits_.Time); }

 private:
  bool Spend(TBudgetPart part) {
    if (!spent_) spentOn_ = part;
    spent_ = true;
    return false;
  }
  TBudgetLimits limits_;
  Clock::time_point end_;
  std::stop_token stop_;
  std::size_t checksLeft_;
  std::array<std::size_t, kBudgetParts> used_{};
  bool spent_ = false;
  TBudgetPart spentOn_ = TBudgetPart::Time;
};

// The part's name, for messages and the benchmarks' figures.
inline const char* BudgetPartName(TBudgetPart part) {
  switch (part) {
    case TBudgetPart::Pixels: return "pixels";
    case TBudgetPart::Records: return "records";
    case TBudgetPart::Points: return "points";
    case TBudgetPart::ClipRects: return "clip rectangles";
    case TBudgetPart::RegionScans: return "region scans";
    case TBudgetPart::Glyphs: return "glyphs";
    case TBudgetPart::Time: return "time";
  }
  return "budget";
}

}  // namespace metafile
