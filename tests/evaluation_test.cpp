// The evaluation's tallies and texts, on tables made in memory: shares as
// percentages, the confusions of many labels, and the page's references to
// the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/text/NumberText.h"
#include "tools/Evaluation.h"
#include "tools/EvaluationPage.h"
#include "tools/EvaluationText.h"

namespace {

TEST(Percentage, RoundsToATenthButNeverToAllOrNothing) {
  struct Case {
    std::size_t Right, Total;
    const char* Text;
  } cases[] = {{0, 5, "0%"},        {5, 5, "100%"},         {1, 3, "33.3%"},       {2, 3, "66.7%"},
               {23, 24, "95.8%"},   {9999, 10000, "99.9%"}, {1, 10000, "0.1%"},    {0, 0, "0%"},
               {1, 2, "50%"}};
  for (const Case& c : cases) EXPECT_EQ(tools::Percentage(c.Right, c.Total), c.Text) << c.Right << "/" << c.Total;
  rt::SetDecimalSeparator(',');
  EXPECT_EQ(tools::Percentage(1, 3), "33,3%");
  rt::SetDecimalSeparator('.');
}

// A table of `people` persons with `each` entries: every person a row of
// scattered values of their own, which their entries vary by a hair.
tools::TTrainingSet People(std::size_t people, std::size_t each) {
  tools::TTrainingSet set;
  for (std::size_t p = 0; p < people; ++p)
    for (std::size_t n = 0; n < each; ++n) {
      app::FeatureVector row{};
      for (std::size_t j = 0; j < row.size(); ++j) {
        const double x = std::sin(static_cast<double>(p * 31 + j * 7 + 1)) * 43758.5453;
        row[j] = x - std::floor(x);
      }
      row[0] += 1e-4 * static_cast<double>(n);
      set.Analysed.push_back(set.Entries.size());
      set.Entries.push_back({"p" + std::to_string(p) + "_" + std::to_string(n) + ".bmp", "P" + std::to_string(p)});
      set.Features.push_back(row);
    }
  return set;
}

TEST(EvaluationText, ManyLabelsAreListedInsteadOfTabled) {
  tools::TTrainingSet set = People(tools::MAX_CONFUSION_LABELS + 1, 2);
  // Two entries labelled as somebody else: each is named by its twin.
  set.Entries[0].Label = "Q";
  set.Entries[5].Label = "P0";
  tools::TProgress quiet;
  const tools::TEvaluation evaluation = tools::Evaluate(set, quiet);
  EXPECT_EQ(evaluation.Right, set.Entries.size() - 4);
  const std::string text = tools::EvaluationText(set, evaluation);
  EXPECT_EQ(text.find("Confusion (rows"), std::string::npos);
  const std::string list =
      "\nConfusions (42 labels are too many for a table)\n"
      "Label  Named as  Entries\n"
      "Q      P0              1\n"
      "P0     Q               1\n"
      "P0     P2              1\n"
      "P2     P0              1\n";
  EXPECT_NE(text.find(list), std::string::npos) << text;

  const std::string page = tools::EvaluationPage(set, evaluation, "data.txt", "/tmp/page.htm");
  EXPECT_NE(page.find("42 labels are too many for a table"), std::string::npos);
  EXPECT_NE(page.find("<tr><th class=\"label\" title=\"Q\">Q</th><th class=\"label\" title=\"P0\">P0</th><td style=\"background:rgb(178,24,43);color:#fff\">1</td></tr>"),
            std::string::npos);
  EXPECT_EQ(page.find("<th>P40</th><th>P40</th>"), std::string::npos);
}

TEST(PictureReference, IsRelativeToThePagesFolderAndSpellsOutEveryOtherByte) {
  struct Case {
    const char *Picture, *Page, *Reference;
  } cases[] = {
      {"/data/set/a.bmp", "/data/set/page.htm", "a.bmp"},
      {"/data/set/people/a.bmp", "/data/out/page.htm", "../set/people/a.bmp"},
      {"/data/set/./people/../b.bmp", "/data/set/page.htm", "b.bmp"},
      {"/data/my set/a#1.bmp", "/data/page.htm", "my%20set/a%231.bmp"},
      {"/data/c:d/100%.bmp", "/data/page.htm", "c%3Ad/100%25.bmp"},
      {"/data/\xB3\xAF.bmp", "/data/page.htm", "%B3%AF.bmp"},
      {"/a.bmp", "/data/deep/page.htm", "../../a.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::PictureReference(c.Picture, c.Page), c.Reference) << c.Picture;
}

}  // namespace
