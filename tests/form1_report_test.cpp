// The pieces the window's handlers are built from: the report's escaping and
// lines, the distance arithmetic, the data line split and the path
// resolution, and the feature listings.
#include <gtest/gtest.h>

#include "app/Analysis.h"
#include "app/DataFile.h"
#include "app/Report.h"
#include "pictures/Bitmap.h"
#include "runtime/text/NumberText.h"
#include "tests/TestSupport.h"

namespace {

using testing_support::Hex;

// One escaping case: the raw input plus what each escaper must return for it. Name labels the case
// in failure output and in the generated test name.
struct TEscapeCase {
  const char* Name;
  std::string In;
  std::string Text;       // as text content
  std::string Attribute;  // as an unquoted attribute value
};
// Lets gtest print a failing case by its Name instead of dumping the struct's bytes.
void PrintTo(const TEscapeCase& c, std::ostream* os) { *os << c.Name; }

class EscapeTest : public ::testing::TestWithParam<TEscapeCase> {};

// Both escapers get the same input. The cases show that text escaping replaces only & < > " and ',
// and attribute escaping also turns space, tab, =, CR, LF and FF into numeric references. For
// example, "a b" stays "a b" as text but becomes "a&#32;b" as an attribute.
TEST_P(EscapeTest, ReplacesOnlyWhatCarriesMarkup) {
  const TEscapeCase& c = GetParam();
  EXPECT_EQ(app::EscapeHtmlText(c.In), c.Text);
  EXPECT_EQ(app::EscapeUnquotedAttribute(c.In), c.Attribute);
}

// The name generator uses each case's Name as the test suffix. gtest accepts only letters, digits
// and underscores there, and every Name must differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTest,
    ::testing::Values(
        TEscapeCase{"Ordinary", "C:\\faces\\tom.bmp", "C:\\faces\\tom.bmp", "C:\\faces\\tom.bmp"},
        TEscapeCase{"Empty", "", "", ""},
        TEscapeCase{"Ampersand", "a&b", "a&amp;b", "a&amp;b"},
        TEscapeCase{"AngleBrackets", "<script>", "&lt;script&gt;", "&lt;script&gt;"},
        TEscapeCase{"Quotes", "\"q\" 'a'", "&quot;q&quot; &#39;a&#39;", "&quot;q&quot;&#32;&#39;a&#39;"},
        TEscapeCase{"AttributeBreakers", "a b\tc=d\re\nf\fg", "a b\tc=d\re\nf\fg",
                    "a&#32;b&#9;c&#61;d&#13;e&#10;f&#12;g"},
        TEscapeCase{"AReferenceIsEscapedAgain", "&amp;", "&amp;amp;", "&amp;amp;"},
        // Big5 trail bytes 0x5C ("\"), 0x7C ("|"), 0x40 ("@") and 0x60 ("`") stay.
        TEscapeCase{"Big5PassesUntouched", Hex("B3 5C A5 5C BB 5C A7 F5 A5 7C A4 40 A4 60"),
                    Hex("B3 5C A5 5C BB 5C A7 F5 A5 7C A4 40 A4 60"), Hex("B3 5C A5 5C BB 5C A7 F5 A5 7C A4 40 A4 60")},
        TEscapeCase{"EveryOtherAsciiByteStays", "!#$%()*+,-./0123456789:;?@AZaz[]^_`{|}~",
                    "!#$%()*+,-./0123456789:;?@AZaz[]^_`{|}~", "!#$%()*+,-./0123456789:;?@AZaz[]^_`{|}~"}),
    [](const ::testing::TestParamInfo<TEscapeCase>& info) { return std::string(info.param.Name); });

// The entry is 43 lines. The image line, a break, the sentence and a break come first. Feature 1
// follows at index 4, and each later feature k sits at 4 + 2(k-1) after its own break, so feature
// 20 lands at 42.
TEST(ReportEntryLines, AreTheImageTheSentenceAndTwentyFeaturesAfterBreaks) {
  // The UTF-8 code page makes the Chinese sentence compare as UTF-8 bytes. The '.' separator makes
  // 0.5 print as "0.5" whatever the locale set before.
  testing_support::CodePageScope utf8("UTF-8");
  rt::SetDecimalSeparator('.');
  app::FeatureVector row{};
  // Each feature is 1/(j+1): feature 1 is 1, feature 2 is 0.5 and feature 20 is 0.05. Feature 3
  // (1/3) shows that 15 significant digits are printed.
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = 1.0 / static_cast<double>(j + 1);
  const std::vector<std::string> lines = app::ReportEntryLines("p q.bmp", "A&B", row);
  ASSERT_EQ(lines.size(), 43u);
  EXPECT_EQ(lines[0], "<BR><IMG SRC= p&#32;q.bmp");
  EXPECT_EQ(lines[1], "<BR>");
  EXPECT_EQ(lines[2], "這是A&amp;B同學");
  EXPECT_EQ(lines[3], "<BR>");
  EXPECT_EQ(lines[4], "特徵向量1 = 1");
  EXPECT_EQ(lines[6], "特徵向量2 = 0.5");
  EXPECT_EQ(lines[8], "特徵向量3 = 0.333333333333333");
  EXPECT_EQ(lines[41], "<BR>");
  EXPECT_EQ(lines[42], "特徵向量20 = 0.05");
  EXPECT_EQ(app::IdentifiedSentence("A&B"), "這是A&B同學");
  EXPECT_EQ(app::REPORT_BLOCK_LINES, 47);
}

// strtod reads C99 hexadecimal literals, so every input and the expected sum are exact to the last
// bit.
double FromHex(const char* hex) { return std::strtod(hex, nullptr); }

TEST(SquaredDistance, RoundsEachTermAsTheExtendedUnitDoes) {
  // Checked with exact rational arithmetic: rounding to a 64-bit significand
  // and then to double at every step. Summing in plain double gives
  // 0x1.29d2ac0cd7a28p+1 instead.
  const char* a[20] = {"0x1.4b9ad0f953a6ep-2", "0x1.34f0696513270p-3", "0x1.4d474883171ffp-1", "0x1.28b2f3a47e100p-4",
                       "0x1.125f2046063a0p-1", "0x1.767727ca98cc2p-2", "0x1.db208fa389760p-5", "0x1.03ce9dcdbd9d7p-1",
                       "0x1.332a1858028d0p-5", "0x1.bc0d9d3586aa4p-2", "0x1.1e20b87b382e0p-4", "0x1.738f7d1a22dd8p-4",
                       "0x1.b2b5288790eecp-2", "0x1.a75929643064bp-1", "0x1.fb17c3e518208p-4", "0x1.c93182a170b30p-3",
                       "0x1.413eed654fd23p-1", "0x1.e53a1b43f58c3p-1", "0x1.277a09a57982bp-1", "0x1.9633680658f14p-2"};
  const char* b[20] = {"0x1.f3d7b58e26346p-1", "0x1.7d9af63a065c0p-5", "0x1.b7892d8885efap-1", "0x1.288f5635a6592p-2",
                       "0x1.276f358a6a63cp-3", "0x1.e27a1d244ecc8p-4", "0x1.3be2a8c7b682ap-2", "0x1.a1db506ba5eeap-1",
                       "0x1.7220ac1a61dbcp-3", "0x1.29c77f248e9cdp-1", "0x1.471faa8c06143p-1", "0x1.7d55c80c789aep-2",
                       "0x1.1871f66d93390p-1", "0x1.012f0320f4e18p-4", "0x1.e840b679dda60p-5", "0x1.a5cdae7f15050p-3",
                       "0x1.5c5d62a207b45p-1", "0x1.b5dac1e37c3b8p-2", "0x1.41afcbbb98d78p-2", "0x1.2bcec3bb19a9ep-1"};
  app::FeatureVector probe{}, row{};
  for (std::size_t j = 0; j < 20; ++j) {
    probe[j] = FromHex(a[j]);
    row[j] = FromHex(b[j]);
  }
  // The comparison is exact, so any change in the order of summation or in intermediate precision
  // makes it fail.
  EXPECT_EQ(app::SquaredDistance(probe, row), FromHex("0x1.29d2ac0cd7a27p+1"));
  // Identical rows give exactly zero.
  EXPECT_EQ(app::SquaredDistance(row, row), 0.0);
  app::FeatureVector ones{};
  ones.fill(1.0);
  // Twenty terms of (1 - 0)^2 sum to 20. This shows that all 20 features count and that no square
  // root is taken.
  EXPECT_EQ(app::SquaredDistance(ones, app::FeatureVector{}), 20.0);
}

// One data line and the path and label it must split into.
struct TSplitCase {
  const char* Line;
  const char* Path;
  const char* Label;
};

// The cases show the split happens at the first comma only. A line without a comma is all label
// with an empty path. Spaces around either part are kept.
TEST(SplitDataLine, SplitsAtTheFirstCommaAndTrimsNothing) {
  const TSplitCase cases[] = {
      {"C:\\a.bmp,Tom", "C:\\a.bmp", "Tom"}, {"C:\\a.bmp,Tom, Jr.", "C:\\a.bmp", "Tom, Jr."},
      {"Tom", "", "Tom"},                    {",Tom", "", "Tom"},
      {"a.b,Tom", "a.b", "Tom"},             {"C:\\a.bmp,", "C:\\a.bmp", ""},
      {"", "", ""},                          {" a.bmp , Tom ", " a.bmp ", " Tom "},
      {",", "", ""},
  };
  for (const TSplitCase& c : cases) {
    // Tags each failure with the line under test, since the loop runs every case in one test.
    SCOPED_TRACE(c.Line);
    const app::TDataEntry entry = app::SplitDataLine(c.Line);
    EXPECT_EQ(entry.Path, c.Path);
    EXPECT_EQ(entry.Label, c.Label);
  }
  // A Big5 label keeps its bytes; its trail bytes are never a comma.
  const app::TDataEntry big5 = app::SplitDataLine("a.bmp," + Hex("B3 5C A7 F5 A5 7C"));
  EXPECT_EQ(big5.Label, Hex("B3 5C A7 F5 A5 7C"));
}

// A relative path is joined to the folder with '/'. A "/" folder gives no doubled slash, an empty
// folder leaves the path as it is, and a path starting with '/' is kept whole. "C:\a.bmp" is
// treated as relative here.
TEST(ResolvePicturePath, PutsRelativePathsUnderTheDataFolder) {
  struct {
    const char* Path;
    const char* Folder;
    const char* Resolved;
  } const cases[] = {
      {"a.bmp", "/data", "/data/a.bmp"},
      {"faces/a.bmp", "/data", "/data/faces/a.bmp"},
      {"../a.bmp", "/data/sub", "/data/sub/../a.bmp"},
      {"/abs/a.bmp", "/data", "/abs/a.bmp"},
      {"a.bmp", "/", "/a.bmp"},
      {"a.bmp", "", "a.bmp"},
      {"C:\\a.bmp", "/data", "/data/C:\\a.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(app::ResolvePicturePath(c.Path, c.Folder), c.Resolved);
  }
}

// The feature index counts from 0 but is printed from 1, with at most 15 significant digits.
// ProbeLine indents by two spaces and switches to exponent form, such as "1.5E-7", for small
// values.
TEST(FeatureLines, NameTheFeatureFromOneAndListTheProbeIndented) {
  rt::SetDecimalSeparator('.');
  EXPECT_EQ(app::FeatureLine(0, 1.0), "Feature1 = 1");
  EXPECT_EQ(app::FeatureLine(19, 0.0), "Feature20 = 0");
  EXPECT_EQ(app::FeatureLine(1, 0.70710678118654757), "Feature2 = 0.707106781186548");
  EXPECT_EQ(app::ProbeLine(0.5), "  0.5");
  EXPECT_EQ(app::ProbeLine(1.5e-7), "  1.5E-7");
}

TEST(AnalysePicture, SamplesTheTopLeftCornerOnly) {
  auto engine = TPWD::Create();
  // White everywhere but one black pixel outside the 30 x 30 corner.
  std::vector<pictures::TColor> pixels(40 * 40, 0x00FFFFFFu);
  // In the row-major 40-wide buffer, index 35*40+35 is column 35 of row 35, outside the sampled 30
  // x 30 corner. All features must therefore come out as 1.0.
  pixels[35 * 40 + 35] = 0;
  auto bitmap = pictures::TBitmap::FromPixels(40, 40, std::move(pixels));
  app::FeatureVector features{};
  app::AnalysePicture(*engine, bitmap->Canvas(), features);
  app::FeatureVector ones{};
  ones.fill(1.0);
  EXPECT_EQ(features, ones);
  EXPECT_EQ(engine->ImageWidth, 30);
  EXPECT_EQ(engine->ImageHeight, 30);
}

}  // namespace
