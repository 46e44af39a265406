/*
 * Decides when a progress line is worth drawing and writes it through the sink, timing with the
 * given clock. Start must come before Update for each stage; only the first Start sets the run's
 * start, so the one-second test counts the whole run across stages. Finish erases the line with a
 * carriage return and an erase-to-end-of-line escape.
 */
#include "tools/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tools/CountText.h"
#include "tools/Translation.h"

namespace tools {
namespace {

// A run shorter than this needs no progress.
constexpr double kWorthShowing = 1.0;
// The first estimate waits this long, so that it rests on some work.
constexpr double kFirstEstimate = 0.25;
// Redraws at most this often.
constexpr double kRedraw = 0.2;


std::string TimeLeft(double seconds) {
  // Rounds up and clamps negatives to zero: 125.3 s becomes 126, shown as "2 min 6 s".
  const auto whole = static_cast<std::size_t>(std::ceil(std::max(seconds, 0.0)));
  if (whole < 60) return Fill(Say("%s s"), {CountText(whole)});
  return Fill(Say("%s min %s s"), {CountText(whole / 60), CountText(whole % 60)});
}

}  // namespace

TProgress::TProgress(std::string program, Sink sink, Clock clock)
    : on_(true), program_(std::move(program)), sink_(std::move(sink)), clock_(std::move(clock)) {}

TProgress TProgress::ForStandardError(std::string program) {
  // Not a terminal gives the off object, so nothing reaches a redirected standard error.
  if (::isatty(STDERR_FILENO) != 1) return TProgress();
  return TProgress(
      std::move(program),
      [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
      },
      [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      });
}

void TProgress::Start(std::string stage, std::size_t total) {
  if (!on_) return;
  stageStart_ = clock_();
  if (runStart_ < 0) runStart_ = stageStart_;
  stage_ = std::move(stage);
  total_ = total;
}

void TProgress::Update(std::size_t done) {
  if (!on_ || done == 0 || total_ == 0) return;
  const double now = clock_();
  // Once a line is shown, redraws wait 0.2 s, except the final item, which is always drawn.
  if (shown_ && now - lastShown_ < kRedraw && done < total_) return;
  const double spent = now - stageStart_;
  if (!shown_ && spent < kFirstEstimate) return;
  // Extrapolates the mean time per item: 2 s for 100 of 1000 gives 18 s left; min keeps done
  // beyond total from wrapping.
  const double left = spent / static_cast<double>(done) * static_cast<double>(total_ - std::min(done, total_));
  // The first line appears only if time already spent in the run plus the estimate reaches one
  // second.
  if (!shown_ && now - runStart_ + left < kWorthShowing) return;
  // "faceid-identify: 1234 of 10000 entries left out, 3 s left"
  std::string line = "\r" + program_ + ": " +
                     Fill(Say("%s of %s %s, %s left"), {CountText(done), CountText(total_), Say(stage_.c_str()), TimeLeft(left)}) +
                     "\x1b[K";
  sink_(line);
  shown_ = true;
  lastShown_ = now;
}

void TProgress::Finish() {
  if (!on_ || !shown_) return;
  sink_("\r\x1b[K");
  shown_ = false;
}

}  // namespace tools
