#include <gtest/gtest.h>

#include <limits>

#include "runtime/components/Application.h"
#include "runtime/components/ErrorBox.h"
#include "runtime/components/TickCount.h"
#include "runtime/text/Exception.h"
#include "tests/TestSupport.h"

TEST(ErrorBox, PeriodIsAppendedWhenTheLastByteSortsAfterIt) {
  struct Case {
    std::string message, shown;
  } cases[] = {
      {"Bitmap image is not valid", "Bitmap image is not valid."},
      {"Unknown picture file extension (.png)", "Unknown picture file extension (.png)"},
      {"Cannot open file /a/b.bmp", "Cannot open file /a/b.bmp."},
      {"Ends with a period.", "Ends with a period."},
      {"Ends with 7", "Ends with 7."},
      {"slash/", "slash/."},
      {"dash-", "dash-"},
      {testing_support::Hex("B3 6F AC 4F"), testing_support::Hex("B3 6F AC 4F 2E")},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ErrorBox, TitleIsTheProgramNameWithTheRestInLowerCase) {
  struct Case {
    const char* programFile;
    const char* title;
  } cases[] = {
      {"faceid", "faceid"},
      {"/usr/bin/faceid", "faceid"},
      {"./build/FaceID", "Faceid"},
      {"C/Project1.exe", "Project1"},
      {"/opt/x.y/FACE.ID.BIN", "Face.id"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::ApplicationTitle(c.programFile), c.title) << c.programFile;
}

namespace {

struct CapturedBoxes : rt::TMessageHost {
  std::vector<std::pair<std::string, std::string>> boxes;
  void ShowErrorBox(const std::string& caption, const std::string& text) override { boxes.emplace_back(caption, text); }
};

struct NoMessage {};

}  // namespace

TEST(Application, AHandlerFailureBecomesOneErrorBoxAndEndsOnlyThatHandler) {
  CapturedBoxes host;
  rt::TApplication app;
  app.Title = "faceid";
  app.Messages = &host;
  int after = 0;
  app.Run([&] { throw rt::Exception("Bitmap image is not valid"); });
  app.Run([&] { throw std::bad_alloc(); });
  app.Run([&] { throw NoMessage{}; });
  app.Run([&] { ++after; });
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[0], (std::pair<std::string, std::string>{"faceid", "Bitmap image is not valid."}));
  EXPECT_EQ(host.boxes[1].second, "Out of memory.");
  EXPECT_EQ(host.boxes[2].second, "");
  EXPECT_EQ(after, 1);
}

TEST(TickCount, DifferenceIsTakenModulo32Bits) {
  struct Case {
    std::uint32_t t0, t1;
    std::int32_t difference;
  } cases[] = {
      {100, 250, 150},
      {0xFFFFFFF0u, 0x00000010u, 32},
      {0x7FFFFFFFu, 0x80000000u, 1},
      {5, 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::TickDifference(c.t1, c.t0), c.difference);
  EXPECT_EQ(rt::TickAsInt(0xFFFFFFFFu), -1);
  EXPECT_EQ(rt::TickAsInt(0x80000000u), std::numeric_limits<std::int32_t>::min());
  std::uint32_t a = rt::GetTickCount(), b = rt::GetTickCount();
  EXPECT_GE(rt::TickDifference(b, a), 0);
}
