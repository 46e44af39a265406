#pragma once
// Progress of a long run on standard error: entries done of all, and the time
// left. Shown only on a terminal, and only once the run promises to take more
// than about a second; the line is cleared when the run ends.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tools {

class TProgress {
 public:
  using Clock = std::function<double()>;                // seconds, from any start
  using Sink = std::function<void(std::string_view)>;  // where the line goes

  // Off: shows nothing at all.
  TProgress() = default;
  TProgress(std::string program, Sink sink, Clock clock);
  // On when standard error is a terminal, with the steady clock.
  static TProgress ForStandardError(std::string program);

  // A stage of the run: what is counted, in English marked for translation
  // (N_("entries left out")), and how many.
  void Start(std::string stage, std::size_t total);
  void Update(std::size_t done);
  // Clears the line, if one was shown.
  void Finish();

 private:
  bool on_ = false;
  std::string program_;
  Sink sink_;
  Clock clock_;
  double runStart_ = -1.0;
  double stageStart_ = 0.0;
  double lastShown_ = 0.0;
  bool shown_ = false;
  std::string stage_;
  std::size_t total_ = 0;
};

}  // namespace tools
