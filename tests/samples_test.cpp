#include <gtest/gtest.h>

#include <filesystem>

#include "tests/form1_fixture.h"

namespace form1_test {
namespace {

class SampleSet : public Form1Test {};

// The road a newcomer takes with the shipped set: load train.txt, train, then
// identify every probe. Each must be named as its own person.
TEST_F(SampleSet, EveryProbeIsIdentifiedAsItsOwnPerson) {
  const std::string samples = std::string(FACEID_SOURCE_DIR) + "/samples";
  dialogs.Answers.push_back(samples + "/train.txt");
  Click(form->Button5);
  ASSERT_EQ(form->Memo3.Lines.Count(), 24);
  Train();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  ASSERT_EQ(form->Memo1.Lines[form->Memo1.Lines.Count() - 1], Encoded("all處理完成"));

  struct Probe {
    const char* file;
    const char* name;
  } probes[] = {{"amy.bmp", "Amy"}, {"ben.bmp", "Ben"}, {"chen.bmp", "Chen"},
                {"dana.bmp", "Dana"}, {"eli.bmp", "Eli"}, {"fang.bmp", "Fang"}};
  int probesFound = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples + "/probes")) {
    (void)entry;
    ++probesFound;
  }
  EXPECT_EQ(probesFound, 6);
  for (const Probe& probe : probes) {
    ticks.push_back(1000);
    ticks.push_back(1001);
    Identify(samples + "/probes/" + probe.file);
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
    const rt::TTextPane& log = form->Memo1.Lines;
    // The sentence comes before the three tick lines.
    EXPECT_EQ(log[log.Count() - 4], Encoded("這是") + probe.name + Encoded("同學")) << probe.file;
  }
}

}  // namespace
}  // namespace form1_test
