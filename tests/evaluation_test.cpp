// The evaluation's tallies and texts, on tables made in memory: shares as
// percentages, the confusions of many labels, the page's references to the
// pictures, the corners it shows, the shading of its cells and the filling
// of translated patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pictures/PngDecode.h"
#include "runtime/text/NumberText.h"
#include "tests/form1_fixture.h"
#include "tools/Corner.h"
#include "tools/Evaluation.h"
#include "tools/EvaluationPage.h"
#include "tools/EvaluationText.h"
#include "tools/Translation.h"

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
  // Listed most entries first, as in the text; the fuller the share, the darker.
  EXPECT_NE(page.find("<tr><th scope=\"row\" class=\"label\" title=\"Q\">Q</th><th scope=\"row\" class=\"label\" "
                      "title=\"P0\">P0</th><td style=\"background:rgb(178,24,43);color:#fff\">1</td></tr>\n"
                      "<tr><th scope=\"row\" class=\"label\" title=\"P0\">P0</th><th scope=\"row\" class=\"label\" "
                      "title=\"Q\">Q</th><td style=\"background:rgb(217,140,149);color:#000\">1</td></tr>"),
            std::string::npos)
      << page;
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

// Every cell the page can shade, on either ramp, keeps its text at WCAG's
// 4.5:1 or more: black or white, whichever stands out more. Shares are
// entries / entries of the row, for rows of up to 200 entries.
TEST(Shade, EveryShareOfEitherRampReadsAtFourPointFiveToOne) {
  EXPECT_NEAR(tools::ContrastRatio({255, 255, 255}, {0, 0, 0}), 21.0, 1e-9);
  EXPECT_NEAR(tools::ContrastRatio({118, 118, 118}, {255, 255, 255}), 4.54, 0.01);  // #767676, WCAG's own example
  for (tools::TRamp ramp : {tools::TRamp::Right, tools::TRamp::Wrong}) {
    double least = 21;
    for (int total = 1; total <= 200; ++total)
      for (int entries = 0; entries <= total; ++entries) {
        const tools::TCellColours c = tools::Shade(ramp, static_cast<double>(entries) / total);
        const double ratio = tools::ContrastRatio(c.Background, c.Text);
        least = std::min(least, ratio);
        ASSERT_GE(ratio, 4.5) << entries << " of " << total;
      }
    std::printf("contrast on the %s ramp: at least %.2f:1\n", ramp == tools::TRamp::Right ? "right" : "wrong", least);
  }
  // The ends: white with black text, the full colours with white text.
  EXPECT_EQ(tools::Shade(tools::TRamp::Right, 0).Text, (tools::TColour{0, 0, 0}));
  EXPECT_EQ(tools::Shade(tools::TRamp::Right, 1).Text, (tools::TColour{255, 255, 255}));
  EXPECT_EQ(tools::Shade(tools::TRamp::Wrong, 1).Background, (tools::TColour{178, 24, 43}));
}

// The corner is the picture's top-left 30 x 30 grey levels, row by row from
// the top, white beyond a picture narrower than that; a picture that no
// longer gives its features shows none.
TEST(Corner, IsTheTopLeftGreyLevelsRowByRowAndOnlyOfTheAnalysedPicture) {
  testing_support::ScratchDir dir;
  const std::string file = dir / "corner.bmp";
  form1_test::WriteBmp(file, 20, 40, [](std::int32_t x, std::int32_t y) {
    return static_cast<pictures::TColor>(x * 12) | static_cast<pictures::TColor>(y * 6) << 8;
  });
  TPWDPtr engine = TPWD::Create();
  tools::TProgress quiet;
  const tools::TAnalysis analysis = tools::AnalyseFiles({file}, true, quiet)[0];
  ASSERT_FALSE(analysis.Failure);
  const std::optional<tools::TCorner> corner = tools::ReadCorner(file, analysis.Features, *engine);
  ASSERT_TRUE(corner);
  struct Case {
    int X, Y, Grey;
  } cases[] = {{0, 0, 0}, {1, 0, (77 * 12) >> 8}, {0, 1, (151 * 6) >> 8}, {19, 29, (77 * 228 + 151 * 174) >> 8},
               {20, 0, 255}, {29, 29, 255}};
  for (const Case& c : cases) EXPECT_EQ((*corner)[static_cast<std::size_t>(c.Y * 30 + c.X)], c.Grey) << c.X << "," << c.Y;

  const std::string png = tools::CornerPng(*corner);
  const pictures::PngImage image =
      pictures::DecodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, 900);
  ASSERT_EQ(image.Width, 30);
  ASSERT_EQ(image.Height, 30);
  for (std::size_t i = 0; i < corner->size(); ++i)
    ASSERT_EQ(image.Argb[i], 0xFF000000u | (*corner)[i] * 0x010101u) << i;

  app::FeatureVector other = analysis.Features;
  other[3] += 1e-9;
  EXPECT_FALSE(tools::ReadCorner(file, other, *engine));
  EXPECT_FALSE(tools::ReadCorner(dir / "gone.bmp", analysis.Features, *engine));
}

TEST(DataUrl, IsBase64WithItsPadding) {
  struct Case {
    const char *Bytes, *Url;
  } cases[] = {{"", "data:x/y;base64,"},         {"f", "data:x/y;base64,Zg=="},     {"fo", "data:x/y;base64,Zm8="},
               {"foo", "data:x/y;base64,Zm9v"},  {"foob", "data:x/y;base64,Zm9vYg=="}, {"\xff\xfe\xfd", "data:x/y;base64,//79"}};
  for (const Case& c : cases) EXPECT_EQ(tools::DataUrl("x/y", c.Bytes), c.Url) << c.Bytes;
}

TEST(Fill, PutsValuesInOrderOrWhereATranslationNumbersThem) {
  struct Case {
    const char *Pattern, *Text;
  } cases[] = {{"%s of %s", "3 of 24"},     {"%2$s 中 %1$s", "24 中 3"}, {"100%", "100%"},
               {"%s %s %s", "3 24 %s"},     {"%3$s|%s", "%3$s|3"},          {"%%s", "%3"}};
  for (const Case& c : cases) EXPECT_EQ(tools::Fill(c.Pattern, {"3", "24"}), c.Text) << c.Pattern;
  // A value is never read as a pattern.
  EXPECT_EQ(tools::Fill("<%s>", {"%s"}), "<%s>");
}

}  // namespace
