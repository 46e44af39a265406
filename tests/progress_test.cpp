// The progress line of the tools: only for runs worth it, never noisy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/Progress.h"

namespace {

struct ProgressRun {
  double now = 0.0;
  std::vector<std::string> shown;
  tools::TProgress progress{"tool", [this](std::string_view text) { shown.emplace_back(text); },
                            [this] { return now; }};
};

TEST(Progress, ALongRunShowsDoneOfAllAndTheTimeLeftThenClearsTheLine) {
  ProgressRun run;
  run.progress.Start("entries left out", 1000);
  run.now = 0.1;
  run.progress.Update(10);  // too early for an estimate
  EXPECT_TRUE(run.shown.empty());
  run.now = 0.5;
  run.progress.Update(100);  // 0.5 s for 100: 4.5 s left
  ASSERT_EQ(run.shown.size(), 1u);
  EXPECT_EQ(run.shown[0], "\rtool: 100 of 1000 entries left out, 5 s left\x1b[K");
  run.now = 0.6;
  run.progress.Update(120);  // redrawn at most five times a second
  EXPECT_EQ(run.shown.size(), 1u);
  run.now = 50.0;
  run.progress.Update(400);
  EXPECT_EQ(run.shown.back(), "\rtool: 400 of 1000 entries left out, 1 min 15 s left\x1b[K");
  run.progress.Finish();
  EXPECT_EQ(run.shown.back(), "\r\x1b[K");
}

TEST(Progress, AShortRunShowsNothing) {
  ProgressRun run;
  run.progress.Start("pictures analysed", 100);
  for (int done = 1; done <= 100; ++done) {
    run.now = done * 0.008;  // 0.8 s in all
    run.progress.Update(static_cast<std::size_t>(done));
  }
  run.progress.Finish();
  EXPECT_TRUE(run.shown.empty());
}

TEST(Progress, TheWholeRunCountsNotJustTheStage) {
  ProgressRun run;
  run.progress.Start("pictures analysed", 10);
  run.now = 0.9;
  run.progress.Update(10);
  run.progress.Start("entries left out", 10);
  run.now = 1.2;
  run.progress.Update(5);  // 0.3 s in, 0.3 s left, but 1.5 s in all
  EXPECT_EQ(run.shown.size(), 1u);
}

TEST(Progress, OffShowsNothing) {
  testing::internal::CaptureStderr();
  tools::TProgress off;
  off.Start("entries left out", 10);
  off.Update(5);
  off.Finish();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
