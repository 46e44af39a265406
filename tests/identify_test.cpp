// faceid-identify from the outside: the probes it names and how, its
// evaluation by leaving one out, its exit codes and messages, and its
// agreement with the window over the sample set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>

#include "app/Analysis.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/NumberText.h"
#include "runtime/text/TextPane.h"
#include "runtime/text/UnicodeText.h"
#include "tests/ToolRun.h"
#include "tests/form1_fixture.h"

namespace form1_test {
namespace {

using testing_support::CodePageScope;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::TestData;
using testing_support::TToolOptions;
using testing_support::TToolRun;
using testing_support::WriteFile;

// Runs the identify tool built at FACEID_IDENTIFY with the given arguments; options carries the
// working folder (empty for the default) and extra environment variables.
TToolRun RunIdentify(const std::vector<std::string>& args, const TToolOptions& options = {}) {
  return RunTool(FACEID_IDENTIFY, args, options);
}

// A file under the project's samples folder, addressed from FACEID_SOURCE_DIR.
std::string Sample(const std::string& name) { return std::string(FACEID_SOURCE_DIR) + "/samples/" + name; }

// A scratch folder holding pictures of known features and a data file.
class IdentifyTest : public ::testing::Test {
 protected:
  // Writes the pictures named by the entries; kind none leaves the path alone.
  std::string DataFile(const std::vector<std::pair<std::string, std::optional<TSample>>>& entries,
                       const std::string& name = "data.txt") {
    // Each entry is a data file line plus an optional sample kind. The picture's name is the text
    // before the first comma, so "dot.bmp,Dot, Jr." writes dot.bmp. variant counts only the
    // pictures actually written. Lines end in CRLF.
    std::string text;
    int variant = 0;
    for (const auto& [line, kind] : entries) {
      if (kind) WritePicture(dir / line.substr(0, line.find(',')), *kind, 32, 32, variant++);
      text += line + "\r\n";
    }
    WriteFile(dir / name, text);
    // Returns the data file's full path, ready to pass as an argument.
    return dir / name;
  }

  testing_support::ScratchDir dir;
};

// ---------------------------------------------------------------------------
// Naming probes.

TEST_F(IdentifyTest, EachProbeGetsItsLabelDistanceAndPath) {
  // The label "Dot, Jr." keeps its own comma, because only the first comma separates the path from
  // the label.
  const std::string data = DataFile({{"grey.bmp,Grey", TSample::Grey},
                                     {"dot.bmp,Dot, Jr.", TSample::DotAt10},
                                     {"black.bmp,Black", TSample::Black}});
  WritePicture(dir / "probe.bmp", TSample::DotAt10, 40, 36, 9);
  WritePicture(dir / "white.bmp", TSample::Grey, 30, 30, 8);
  // Run from elsewhere: the data file's pictures are read from its folder,
  // the probes from the working folder.
  TToolRun run = RunIdentify({data, "probe.bmp", "white.bmp"}, {dir.Path().string(), {}});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"probe.bmp\tDot, Jr.\t0\tdot.bmp", "white.bmp\tGrey\t0\tgrey.bmp"}));
}

TEST_F(IdentifyTest, AShortPathIsNotAnalysedAndKeepsARowOfZeros) {
  // Lines without a picture: their rows stay 0.0 and take part in the search,
  // as they do in the window. The dot picture lies at distance 1 from a row
  // of zeros and at 19 from the grey one.
  const std::string data =
      DataFile({{"grey.bmp,Grey", TSample::Grey}, {"Tom", std::nullopt}, {"a.b,Short", std::nullopt}});
  WritePicture(dir / "probe.bmp", TSample::DotAt10);
  // With --top, a rank column follows the probe; three entries give three lines although five were
  // asked for. A line with no comma, such as "Tom", becomes a label with an empty path, and the
  // tie at distance 1 keeps the data file's order.
  TToolRun run = RunIdentify({"--top", "5", data, dir / "probe.bmp"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string probe = dir / "probe.bmp";
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{probe + "\t1\tTom\t1\t", probe + "\t2\tShort\t1\ta.b",
                                                     probe + "\t3\tGrey\t19\tgrey.bmp"}));
}

TEST_F(IdentifyTest, TopKeepsTiesInTheOrderOfTheDataFile) {
  // Grey and Red pictures both have all features 1: the same distance.
  const std::string data = DataFile({{"black.bmp,Black", TSample::Black},
                                     {"red.bmp,Red", TSample::Red},
                                     {"grey.bmp,Grey", TSample::Grey},
                                     {"dot.bmp,Dot", TSample::DotAt01}});
  WritePicture(dir / "probe.bmp", TSample::Grey, 33, 33, 5);
  // The --top=3 form also works when the option follows the data file.
  TToolRun run = RunIdentify({data, "--top=3", dir / "probe.bmp"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], dir / "probe.bmp" + "\t1\tRed\t0\tred.bmp");
  EXPECT_EQ(lines[1], dir / "probe.bmp" + "\t2\tGrey\t0\tgrey.bmp");
  // rfind at position 0 tests for a prefix: only Black's rank and label are fixed, not its
  // distance.
  EXPECT_EQ(lines[2].rfind(dir / "probe.bmp" + "\t3\tBlack\t", 0), 0u) << lines[2];
}

TEST_F(IdentifyTest, NumbersUseTheLocalesDecimalSeparator) {
  const std::string data = DataFile({{"black.bmp,Black", TSample::Black}});
  WritePicture(dir / "probe.bmp", TSample::DotAt10);
  // The dot's unit vector against the start vector 1/sqrt(k + 1).
  app::FeatureVector start{}, dot{};
  for (std::size_t j = 0; j < start.size(); ++j) start[j] = 1.0 / std::sqrt(static_cast<double>(j + 1));
  dot[1] = 1.0;
  // The expected text is formatted in-process with a comma separator; the separator is then set
  // back to '.', so later tests are not affected.
  rt::SetDecimalSeparator(',');
  const std::string expected = rt::FloatToStr(app::SquaredDistance(dot, start));
  rt::SetDecimalSeparator('.');
  // Guards against a distance with no fractional part, which would make the separator check
  // vacuous.
  ASSERT_NE(expected.find(','), std::string::npos);
  // The tool runs under a locale whose decimal separator is a comma.
  TToolRun run = RunIdentify({data, dir / "probe.bmp"}, {"", {{"LC_NUMERIC", "de_DE.UTF-8"}}});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, dir / "probe.bmp" + "\tBlack\t" + expected + "\tblack.bmp\n");
}

// Chinese labels and paths are the data file's own bytes, in either code page.
class IdentifyCodePage : public IdentifyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IdentifyCodePage, LabelsAndPathsAreTheDataFilesBytes) {
  const std::string locale = GetParam();
  // Picks BIG5 or UTF-8 from the locale's name; every Encoded string below is compared in that
  // code page.
  CodePageScope scope(locale.find("BIG5") != std::string::npos ? "BIG5" : "UTF-8");
  ASSERT_TRUE(scope.Ok());
  const std::string chen = Encoded("陳大文"), lin = Encoded("林"), picture = Encoded("照片") + ".bmp";
  const std::string data = DataFile({{picture + "," + chen, TSample::DotAt10}, {"grey.bmp," + lin, TSample::Grey}});
  WritePicture(dir / "probe.bmp", TSample::DotAt10, 31, 31, 4);
  TToolRun run = RunIdentify({data, dir / "probe.bmp"}, {"", {{"LANG", locale}}});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The label and the picture's name come out as the data file's own bytes.
  EXPECT_EQ(run.Out, dir / "probe.bmp" + "\t" + chen + "\t0\t" + picture + "\n");

  // The evaluation's tables line up by the columns the labels take on screen.
  TToolRun evaluation = RunIdentify({"--evaluate", data}, {"", {{"LANG", locale}}});
  ASSERT_EQ(evaluation.Status, 0) << evaluation.Err;
  const std::vector<std::string> lines = evaluation.OutLines();
  // Its headers speak Chinese there: "標籤  項目數  認對  比例".
  const auto table = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return line.rfind(Encoded("標籤"), 0) == 0; });
  ASSERT_NE(table, lines.end()) << evaluation.Out;
  EXPECT_EQ(table[0], Encoded("標籤    項目數  認對  比例"));
  // Chen's label is three characters followed by seven spaces, Lin's is one character followed by
  // eleven. Equal display widths give 3w + 7 = w + 11, so each character takes w = 2 columns. Each
  // label has one entry, and it is not named right.
  EXPECT_EQ(table[1], chen + "       1     0    0%");
  EXPECT_EQ(table[2], lin + "           1     0    0%");
  // DisplayWidth counts screen columns, not bytes, so the alignment is checked as it looks on
  // screen.
  for (int row = 1; row <= 2; ++row) EXPECT_EQ(rt::DisplayWidth(table[row]), rt::DisplayWidth(table[0]));
}

// The instances are named Utf8 and Big5 after their index.
INSTANTIATE_TEST_SUITE_P(Locales, IdentifyCodePage, ::testing::Values("zh_TW.UTF-8", "zh_TW.BIG5"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Utf8" : "Big5"); });

// ---------------------------------------------------------------------------
// Failures and wrong usage.

struct TFailureCase {
  std::string Name;
  std::vector<std::string> Lines;  // of the data file; {dir} is the scratch folder
  std::vector<std::string> Probes;
  int Status;
  std::vector<std::string> Out;  // lines
  std::vector<std::string> Err;
};
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

// Replaces every {dir} with the scratch folder and every {ico} with the path of an icon from the
// test data.
std::string Expand(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, folder);
  for (std::size_t at; (at = text.find("{ico}")) != std::string::npos;) text.replace(at, 5, TestData("ico/icotool_8bit_32.ico"));
  return text;
}

class IdentifyFailure : public IdentifyTest, public ::testing::WithParamInterface<TFailureCase> {};

// Every case gets the same three pictures: good.bmp (grey), probe.bmp (black), and broken.bmp,
// which starts like a bitmap but is not one.
TEST_P(IdentifyFailure, ExitsAndSaysSo) {
  const TFailureCase& c = GetParam();
  const std::string folder = dir.Path().string();
  WritePicture(dir / "good.bmp", TSample::Grey);
  WritePicture(dir / "probe.bmp", TSample::Black);
  WriteFile(dir / "broken.bmp", "BM not really");
  std::string text;
  for (const std::string& line : c.Lines) text += Expand(line, folder) + "\n";
  WriteFile(dir / "data.txt", text);
  std::vector<std::string> args = {dir / "data.txt"};
  for (const std::string& probe : c.Probes) args.push_back(Expand(probe, folder));
  // Runs in the scratch folder, so relative probe names resolve there.
  TToolRun run = RunIdentify(args, {folder, {}});
  EXPECT_EQ(run.Status, c.Status);
  std::vector<std::string> out, err;
  for (const std::string& line : c.Out) out.push_back(Expand(line, folder));
  for (const std::string& line : c.Err) err.push_back(Expand(line, folder));
  // Both streams are compared in full, line by line, including their order.
  EXPECT_EQ(run.OutLines(), out);
  EXPECT_EQ(run.ErrLines(), err);
}

// Training stops at the first picture that fails, so broken.bmp after missing.bmp is never
// reported. Data file pictures are reported by full path, probes by the name as given. A failing
// probe does not stop the others: both good probes are named, but the exit status is still 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyFailure,
    ::testing::Values(
        TFailureCase{"AMissingPictureStopsTheTraining",
                     {"good.bmp,A", "missing.bmp,B", "broken.bmp,C"},
                     {"probe.bmp"},
                     1,
                     {},
                     {"faceid-identify: {dir}/missing.bmp: Cannot open file {dir}/missing.bmp."}},
        TFailureCase{"ADamagedPictureStopsTheTraining",
                     {"good.bmp,A", "broken.bmp,B"},
                     {"probe.bmp"},
                     1,
                     {},
                     {"faceid-identify: {dir}/broken.bmp: Bitmap image is not valid."}},
        TFailureCase{"AnIconInTheDataFileCannotBeAnalysed",
                     {"{ico},A", "good.bmp,B"},
                     {"probe.bmp"},
                     1,
                     {},
                     {"faceid-identify: {ico}: Can only modify an image if it contains a bitmap."}},
        TFailureCase{"AProbeThatIsAnIconFailsAndTheOthersAreNamed",
                     {"good.bmp,A"},
                     {"probe.bmp", "{ico}", "missing.bmp", "notes.png", "probe.bmp"},
                     1,
                     {"probe.bmp\tA\t8.40722960656402\tgood.bmp", "probe.bmp\tA\t8.40722960656402\tgood.bmp"},
                     {"faceid-identify: {ico}: Can only modify an image if it contains a bitmap.",
                      "faceid-identify: missing.bmp: Cannot open file missing.bmp.",
                      "faceid-identify: notes.png: Unknown picture file extension (.png)"}},
        TFailureCase{"AnEmptyDataFileNamesNobody",
                     {},
                     {"probe.bmp"},
                     1,
                     {},
                     {"faceid-identify: {dir}/data.txt: the data file has no entries to name a probe by."}}),
    [](const ::testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

// The data file's limit is the window's, counted in the file's bytes: a
// file just under it with LF ends loads, one byte over it is refused.
TEST_F(IdentifyTest, ADataFileUpToTheCapacityLoadsWhateverItsLineEnds) {
  // Both pictures are grey, so the one analysed entry names the probe at distance 0.
  WritePicture(dir / "good.bmp", TSample::Grey);
  WritePicture(dir / "probe.bmp", TSample::Grey);
  struct Case {
    std::size_t Bytes;
    int Status;
  } cases[] = {{4190200, 0}, {rt::TTextPane::MEMO_CAPACITY, 0}, {rt::TTextPane::MEMO_CAPACITY + 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    // Lines of a one-byte path are entries but not analysed.
    std::string text = "good.bmp,A\n";
    while (text.size() + 4 <= c.Bytes) text += "x,B\n";
    text.append(c.Bytes - text.size(), 'x');
    WriteFile(dir / "data.txt", text);
    TToolRun run = RunIdentify({dir / "data.txt", "probe.bmp"}, {dir.Path().string(), {}});
    EXPECT_EQ(run.Status, c.Status);
    if (c.Status == 0) {
      EXPECT_EQ(run.OutLines(), (std::vector<std::string>{"probe.bmp\tA\t0\tgood.bmp"}));
    } else {
      // One byte over the capacity is refused as a whole, with no partial load.
      EXPECT_EQ(run.Err, "faceid-identify: " + dir / "data.txt" + ": Text exceeds memo capacity.\n");
    }
  }
}

TEST_F(IdentifyTest, AMissingDataFileIsReported) {
  TToolRun run = RunIdentify({dir / "none.txt", "probe.bmp"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "faceid-identify: " + dir / "none.txt" + ": Cannot open file " + dir / "none.txt" + ".\n");
}

struct TUsageCase {
  std::vector<std::string> Args;
  std::string FirstErrLine;
};

// Every case must exit with status 2 and print nothing on standard output; only the first line of
// standard error is checked.
TEST(IdentifyUsage, WrongUsageExitsWithTwoAndSaysWhy) {
  const std::string data = Sample("train.txt");
  const TUsageCase cases[] = {
      {{}, "faceid-identify: a data file and at least one probe are needed"},
      {{data}, "faceid-identify: a data file and at least one probe are needed"},
      {{"--top", "0", data, "p.bmp"}, "faceid-identify: --top needs a whole number of 1 or more, not '0'"},
      {{"--top", "two", data, "p.bmp"}, "faceid-identify: --top needs a whole number of 1 or more, not 'two'"},
      {{"--top=-1", data, "p.bmp"}, "faceid-identify: --top needs a whole number of 1 or more, not '-1'"},
      {{data, "p.bmp", "--top"}, "faceid-identify: option '--top' requires a value (see 'faceid-identify --help')"},
      {{"--html", "x.htm", data, "p.bmp"}, "faceid-identify: --html comes with --evaluate"},
      {{"--evaluate", data, "p.bmp"}, "faceid-identify: --evaluate takes one data file and no probes"},
      {{"--evaluate"}, "faceid-identify: --evaluate takes one data file and no probes"},
      {{"--evaluate", "--top", "2", data}, "faceid-identify: --top names probes; --evaluate takes none"},
      {{"--frobnicate", data, "p.bmp"},
       "faceid-identify: unrecognized option '--frobnicate' (see 'faceid-identify --help')"},
      {{"-x", data, "p.bmp"}, "faceid-identify: unrecognized option '-x' (see 'faceid-identify --help')"},
      {{"--evaluate=yes", data}, "faceid-identify: option '--evaluate' takes no value (see 'faceid-identify --help')"},
  };
  for (const TUsageCase& c : cases) {
    TToolRun run = RunIdentify(c.Args);
    EXPECT_EQ(run.Status, 2) << c.FirstErrLine;
    EXPECT_EQ(run.Out, "") << c.FirstErrLine;
    ASSERT_FALSE(run.ErrLines().empty()) << c.FirstErrLine;
    EXPECT_EQ(run.ErrLines()[0], c.FirstErrLine);
  }
}

// "--" ends the options, so "-probe.bmp" is read as a probe.
TEST(IdentifyUsage, AProbeAfterTwoDashesMayStartWithADash) {
  testing_support::ScratchDir dir;
  WritePicture(dir / "-probe.bmp", TSample::Grey);
  TToolRun run = RunIdentify({Sample("train.txt"), "--", "-probe.bmp"}, {dir.Path().string(), {}});
  EXPECT_EQ(run.Status, 0) << run.Err;
  ASSERT_EQ(run.OutLines().size(), 1u);
  // The first 11 characters are the 10-character name and its tab.
  EXPECT_EQ(run.OutLines()[0].substr(0, 11), "-probe.bmp\t");
}

// --help and --version of both tools: on standard output, exit 0.
TEST(ToolOptions, HelpAndVersionGoToStandardOutput) {
  // Runs the same checks on both tools; each is named by the file name of its path.
  for (const std::string& tool : {std::string(FACEID_IDENTIFY), std::string(FACEID_INSPECT)}) {
    const std::string name = std::filesystem::path(tool).filename().string();
    TToolRun version = RunTool(tool, {"--version"});
    EXPECT_EQ(version.Status, 0) << name;
    // The version line is the tool's name, a space and FACEID_VERSION.
    EXPECT_EQ(version.Out, name + " " FACEID_VERSION "\n");
    EXPECT_EQ(version.Err, "");
    for (const char* help : {"--help", "-h"}) {
      // Help wins over the operand and the unknown option around it: exit 0 with the usage on
      // standard output.
      TToolRun run = RunTool(tool, {"x", help, "--no-such-option"});
      EXPECT_EQ(run.Status, 0) << name << " " << help;
      EXPECT_EQ(run.Out.rfind("Usage: " + name + " ", 0), 0u) << run.Out;
      EXPECT_NE(run.Out.find("--version"), std::string::npos) << run.Out;
      EXPECT_EQ(run.Err, "");
    }
    TToolRun wrong = RunTool(tool, {"--frobnicate"});
    EXPECT_EQ(wrong.Status, 2) << name;
    EXPECT_EQ(wrong.Err, name + ": unrecognized option '--frobnicate' (see '" + name + " --help')\n");
  }
}

// ---------------------------------------------------------------------------
// Leaving one out.

class IdentifyEvaluation : public IdentifyTest {
 protected:
  // Grey and Red have all features 1; Black and Diagonal the start vector
  // 1/sqrt(k + 1); DotAt10 the unit vector at index 1, which lies at
  // distance 1 from the row of zeros the last line keeps, and further from
  // every other row.
  std::string Data() {
    // Six lines, five of them with pictures; "x,Skip" has none, so its row keeps all zeros.
    return DataFile({{"grey.bmp,A", TSample::Grey},
                     {"red.bmp,A", TSample::Red},
                     {"black.bmp,B", TSample::Black},
                     {"diagonal.bmp,<C>", TSample::Diagonal},
                     {"dot.bmp,B", TSample::DotAt10},
                     {"x,Skip", std::nullopt}});
  }
};

TEST_F(IdentifyEvaluation, PrintsTheAccuracyEachLabelAndTheConfusion) {
  // Leaving one out: grey and red name each other as A (right); black and diagonal name each other
  // (both wrong); dot is nearest the zero row of Skip (wrong). That gives 2 of 5, 40%. Skip
  // becomes a column but never a row, because it is never analysed.
  TToolRun run = RunIdentify({"--evaluate", Data()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");  // no progress: standard error is no terminal
  EXPECT_EQ(run.Out,
            "Leave-one-out: each of the 5 analysed entries (of 6) named by the nearest of the others\n"
            "Accuracy: 2 of 5 entries named right (40%)\n"
            "\n"
            "Label  Entries  Named right  Share\n"
            "A            2            2   100%\n"
            "B            2            0     0%\n"
            "<C>          1            0     0%\n"
            "\n"
            "Confusion (rows: the label of the entry left out; columns: the label named)\n"
            "     A  B  <C>  Skip\n"
            "A    2  0    0     0\n"
            "B    0  0    1     1\n"
            "<C>  0  1    0     0\n");
}

TEST_F(IdentifyEvaluation, ThePageShowsEveryMissBesideWhatItWasNamedAs) {
  const std::string data = Data();
  std::filesystem::create_directory(dir.Path() / "out");
  // The page goes into out/, so the picture links below must climb one folder.
  TToolRun run = RunIdentify({"--evaluate", data, "--html", dir / "out/page.htm"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string page = ReadFile(dir / "out/page.htm");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u);
  EXPECT_NE(page.find("Accuracy: <strong>2 of 5 entries named right (40%)</strong>"), std::string::npos);
  // Labels are escaped; pictures are found from the page's folder, their
  // corners are inside it.
  EXPECT_EQ(page.find("<C>"), std::string::npos);
  EXPECT_NE(page.find("<th scope=\"col\" class=\"label\" title=\"&lt;C&gt;\">&lt;C&gt;</th>"), std::string::npos);
  // The whole picture is linked, while its corner is embedded as a base64 PNG data URI.
  EXPECT_NE(page.find("<img src=\"../black.bmp\" alt=\"the whole picture\"><img class=\"corner\" "
                      "src=\"data:image/png;base64,"),
            std::string::npos);
  EXPECT_NE(page.find("</div><figcaption>B<br><code>black.bmp</code></figcaption>"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"../diagonal.bmp\" alt=\"the whole picture\">"), std::string::npos);
  EXPECT_NE(page.find("<figcaption>named as &lt;C&gt;<br><code>diagonal.bmp</code>"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"none\">no picture: not analysed, its features are all 0</span></div>"
                      "<figcaption>named as Skip<br><code>x</code>"),
            std::string::npos);
  // The three misses are black, diagonal and dot.
  EXPECT_NE(page.find("Entries named wrongly (3)"), std::string::npos);
  // Each miss: headed by its line, a plot of both vectors with the squared
  // distance, and the numbers as its text equivalent. Black (line 3), the
  // start vector, was named as Diagonal, at distance 0; below it, the first
  // other entry of its own label, dot.bmp (line 5).
  EXPECT_NE(page.find("<h3>Entry 3 (B), named as &lt;C&gt;</h3>"), std::string::npos);
  EXPECT_NE(page.find("<svg class=\"plot\" role=\"img\" aria-labelledby=\"miss-1-named\""), std::string::npos);
  EXPECT_NE(page.find("squared distance <strong>0</strong>"), std::string::npos);
  EXPECT_NE(page.find("<figcaption>the first entry of B<br><code>dot.bmp</code>"), std::string::npos);
  // The first two features of the start vector are 1/sqrt(1) = 1 and 1/sqrt(2) =
  // 0.707106781186548, and both entries hold them.
  EXPECT_NE(page.find("<caption>The 20 features as numbers</caption><thead><tr><th scope=\"col\">Feature</th>"
                      "<th scope=\"col\">this entry</th><th scope=\"col\">named as &lt;C&gt;</th></tr></thead>"
                      "<tbody><tr><th scope=\"row\">1</th><td>1</td><td>1</td></tr><tr><th scope=\"row\">2</th>"
                      "<td>0.707106781186548</td><td>0.707106781186548</td></tr>"),
            std::string::npos);
  // Full rows are shaded fully, empty cells not at all, each with the text
  // colour that reads best on it.
  EXPECT_NE(page.find("<td style=\"background:rgb(33,102,172);color:#fff\" title=\"2 of 2 (100%)\">2</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td style=\"background:rgb(217,140,149);color:#000\" title=\"1 of 2 (50%)\">1</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td style=\"background:rgb(255,255,255);color:#000\" title=\"0 of 1 (0%)\">0</td>"),
            std::string::npos);
  // The page contains no script and no http link.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);
}

TEST_F(IdentifyEvaluation, APageThatCannotBeSavedIsReportedAfterTheResults) {
  const std::string data = Data();
  const std::string page = dir / "no-such-folder/page.htm";
  TToolRun run = RunIdentify({"--evaluate", data, "--html", page});
  // The results are printed first; the failure to save the page comes after them and gives exit
  // status 1.
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("Accuracy: 2 of 5"), std::string::npos);
  EXPECT_EQ(run.Err, "faceid-identify: " + page + ": Cannot create file " + page + ".\n");
}

TEST_F(IdentifyEvaluation, NeedsTwoEntriesAndOneWithAPicture) {
  // One entry alone, and two entries without pictures, both get the same refusal.
  for (const auto& entries : {std::vector<std::pair<std::string, std::optional<TSample>>>{{"grey.bmp,A", TSample::Grey}},
                              {{"x,A", std::nullopt}, {"y,B", std::nullopt}}}) {
    const std::string data = DataFile(entries);
    TToolRun run = RunIdentify({"--evaluate", data});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "faceid-identify: " + data +
                           ": leaving one out needs two entries or more, one of them with a picture.\n");
  }
}

// The tools speak the locale's language: Traditional Chinese under zh_TW,
// in the terminal's code page (gettext's catalogue is UTF-8), English
// otherwise; the page says which in its lang. What scripts read stays byte
// for byte: the tab-separated lines, the feature lines and every number.
struct TLanguageCase {
  const char* Locale;
  const char* Usage;  // UTF-8; compared in the locale's code page
  const char* WrongTop;
  const char* Kind;
  const char* Lang;
  const char* Heading;  // of the page, always UTF-8
};

// Each locale may change the messages, but the first run's tab-separated lines, its feature lines
// after the inspect header, and its page's table of numbers must come out byte for byte the same
// under every locale.
TEST_F(IdentifyEvaluation, TheToolsSpeakTheLocalesLanguageAndKeepTheLinesScriptsRead) {
  const std::string data = Data();
  WritePicture(dir / "probe.bmp", TSample::DotAt10, 31, 31, 4);
  const TLanguageCase cases[] = {
      {"C.UTF-8", "Usage: ", "faceid-identify: --top needs a whole number of 1 or more, not '0'", "bitmap", "en",
       "<h1>Leave-one-out over "},
      {"zh_TW.UTF-8", "用法:", "faceid-identify: --top 需要 1 以上的整數,而不是「0」", "點陣圖", "zh-TW",
       "的留一驗證</h1>"},
      {"zh_TW.BIG5", "用法:", "faceid-identify: --top 需要 1 以上的整數,而不是「0」", "點陣圖", "zh-TW",
       "的留一驗證</h1>"},
  };
  std::string named, features, numbers;
  for (const TLanguageCase& c : cases) {
    SCOPED_TRACE(c.Locale);
    CodePageScope scope(std::string(c.Locale).find("BIG5") != std::string::npos ? "BIG5" : "UTF-8");
    ASSERT_TRUE(scope.Ok());
    // Only LANG changes between runs; the working folder stays the default.
    const TToolOptions options{"", {{"LANG", c.Locale}}};

    const TToolRun help = RunIdentify({"--help"}, options);
    EXPECT_EQ(help.Out.rfind(Encoded(c.Usage) + "faceid-identify [--top K]", 0), 0u) << help.Out;
    const TToolRun wrong = RunIdentify({"--top", "0", data, "probe.bmp"}, options);
    ASSERT_FALSE(wrong.ErrLines().empty());
    EXPECT_EQ(wrong.ErrLines()[0], Encoded(c.WrongTop));

    const TToolRun top = RunIdentify({"--top", "3", data, dir / "probe.bmp"}, options);
    ASSERT_EQ(top.Status, 0) << top.Err;
    const TToolRun inspect = RunTool(FACEID_INSPECT, {dir / "probe.bmp"}, options);
    ASSERT_EQ(inspect.Status, 0) << inspect.Err;
    const std::vector<std::string> inspected = inspect.OutLines();
    // Twenty-one lines: a header naming the picture, its kind and its size, followed by the
    // feature lines.
    ASSERT_EQ(inspected.size(), 21u);
    EXPECT_EQ(inspected[0], dir / "probe.bmp" + ": " + Encoded(c.Kind) + " 31 x 31");

    const TToolRun evaluation = RunIdentify({"--evaluate", data, "--html", dir / "page.htm"}, options);
    ASSERT_EQ(evaluation.Status, 0) << evaluation.Err;
    const std::string page = ReadFile(dir / "page.htm");
    EXPECT_NE(page.find(std::string("<html lang=\"") + c.Lang + "\">"), std::string::npos);
    EXPECT_NE(page.find(c.Heading), std::string::npos);
    // The table runs from the row of feature 1 to the end of its tbody.
    const std::size_t from = page.find("<tbody><tr><th scope=\"row\">1</th>");
    ASSERT_NE(from, std::string::npos);
    const std::string table = page.substr(from, page.find("</tbody>", from) - from);

    // The first iteration keeps its outputs as the reference; top.Out is asserted to hold three
    // lines, so named is non-empty from then on.
    if (named.empty()) {
      named = top.Out;
      // The header line is cut off, because its kind word is translated.
      features = inspect.Out.substr(inspect.Out.find('\n'));
      numbers = table;
      ASSERT_EQ(top.OutLines().size(), 3u) << top.Out;
    } else {
      EXPECT_EQ(top.Out, named);
      EXPECT_EQ(inspect.Out.substr(inspect.Out.find('\n')), features);
      EXPECT_EQ(table, numbers);
    }
  }
}

// ---------------------------------------------------------------------------
// The window and the program, side by side over the sample set.

class IdentifyLikeTheWindow : public Form1Test {};

TEST_F(IdentifyLikeTheWindow, EveryProbeOfTheSampleSetIsNamedAlike) {
  // The window loads the sample set through the data button and is trained before any probe.
  dialogs.Answers.push_back(Sample("train.txt"));
  Click(form->Button5);
  Train();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;

  std::vector<std::string> probes;
  for (const auto& entry : std::filesystem::directory_iterator(Sample("probes"))) probes.push_back(entry.path().string());
  for (const auto& entry : std::filesystem::directory_iterator(Sample("people"))) probes.push_back(entry.path().string());
  // The order of directory_iterator is unspecified, so the probes are sorted to pair the tool's
  // lines with the window's runs.
  std::sort(probes.begin(), probes.end());
  ASSERT_EQ(probes.size(), 30u);
  std::vector<std::string> args = {Sample("train.txt")};
  args.insert(args.end(), probes.begin(), probes.end());
  // LC_NUMERIC C keeps '.' as the separator, matching FloatToStr here.
  TToolRun run = RunIdentify(args, {"", {{"LC_NUMERIC", "C"}}});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), probes.size());

  for (std::size_t p = 0; p < probes.size(); ++p) {
    ticks.push_back(1000);
    ticks.push_back(1001);
    Identify(probes[p]);
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
    const std::vector<std::string> block = Lines(form->Memo4);
    const std::string sentence = block[block.size() - 43];
    const std::string label = sentence.substr(Encoded("這是").size(),
                                              sentence.size() - Encoded("這是").size() - Encoded("同學").size());
    const std::string path = block[block.size() - 45].substr(std::string("<BR><IMG SRC= ").size());
    std::size_t best = 0;
    while (best < form->Labels.size() && !(form->Labels[best] == label && form->Paths[best] == path)) ++best;
    ASSERT_LT(best, form->Labels.size()) << probes[p];
    // The distance is recomputed from the window's probe row and that entry's features, and
    // formatted as the tool should print it.
    const std::string distance = rt::FloatToStr(app::SquaredDistance(form->ProbeRow, form->Features[best]));
    EXPECT_EQ(lines[p], probes[p] + "\t" + label + "\t" + distance + "\t" + path);
  }
}

}  // namespace
}  // namespace form1_test
