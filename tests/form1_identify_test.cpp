// Identification, the report and its saving, and the whole road from the
// data file to the saved report under a UTF-8 and a Big5 code page.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>

#include "app/Form1.h"
#include "pictures/Bitmap.h"
#include "pictures/Icon.h"
#include "tests/form1_fixture.h"

namespace form1_test {
namespace {

using testing_support::CodePageScope;
using testing_support::Hex;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Lines 3 to 45 of a report block, from the report's table: the picture, a
// break, the sentence, then a break before each feature.
std::vector<std::string> ReportEntry(const std::string& src, const std::string& sentenceLabel,
                                     const std::vector<std::string>& features) {
  std::vector<std::string> lines = {"<BR><IMG SRC= " + src, "<BR>",
                                    Encoded("這是") + sentenceLabel + Encoded("同學")};
  // Features are numbered from 1 in the text but indexed from 0, so features must hold at least 20
  // entries.
  for (std::size_t n = 1; n <= 20; ++n) {
    lines.push_back("<BR>");
    lines.push_back(Encoded("特徵向量") + std::to_string(n) + " = " + features[n - 1]);
  }
  return lines;
}

// The whole block: the closing pair, lines 3-45, the closing pair again.
std::vector<std::string> ReportBlock(const std::string& src, const std::string& sentenceLabel,
                                     const std::vector<std::string>& features) {
  // A block begins with the closing pair before its entry and ends with it again: 2 + 43 + 2 = 47
  // lines.
  std::vector<std::string> lines = {"</Body>", "</HTML>"};
  for (std::string& line : ReportEntry(src, sentenceLabel, features)) lines.push_back(std::move(line));
  lines.push_back("</Body>");
  lines.push_back("</HTML>");
  return lines;
}

std::vector<std::string> ProbeListing(TSample kind) {
  std::vector<std::string> lines;
  // Each probe feature appears in the listing indented by two spaces, with no name and no path
  // line.
  for (const std::string& feature : FeatureTexts(kind)) lines.push_back("  " + feature);
  return lines;
}

std::vector<std::string> TrainingListing(const std::string& path, TSample kind) {
  // A trained picture lists its path and then "FeatureN = value" for N = 1 to 20, which makes 21
  // lines.
  std::vector<std::string> lines = {path};
  const std::vector<std::string> features = FeatureTexts(kind);
  for (std::size_t j = 0; j < features.size(); ++j)
    lines.push_back("Feature" + std::to_string(j + 1) + " = " + features[j]);
  return lines;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// The features a report shows when no entry is found.
const std::vector<std::string> kZeros(20, "0");

// ---------------------------------------------------------------------------
// The whole road.

class Form1Road : public Form1Test, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // The code page is set before Form1Test::SetUp, so OnCreate's log and every Encoded text use
    // it. A fatal failure here stops the test before its body runs.
    codePage_ = std::make_unique<CodePageScope>(GetParam());
    ASSERT_TRUE(codePage_->Ok()) << GetParam();
    Form1Test::SetUp();
  }
  void TearDown() override {
    // Reverse order: the form is gone before the code page is restored.
    Form1Test::TearDown();
    codePage_.reset();
  }

 private:
  std::unique_ptr<CodePageScope> codePage_;
};

TEST_P(Form1Road, FromTheDataFileToTheSavedReport) {
  // FormCreate's state.
  EXPECT_EQ(Lines(form->Memo1), InitialLog());
  EXPECT_TRUE(form->Button2.Enabled());
  EXPECT_FALSE(form->Button4.Enabled());

  // A folder name in the current code page, so paths carry non-ASCII bytes.
  const std::string photos = Encoded("照片");
  std::filesystem::create_directories(dir.Path() / "faces");
  std::filesystem::create_directories(dir.Path() / photos);
  std::filesystem::create_directories(dir.Path() / "probe");
  WritePicture(dir / "faces/grey.bmp", TSample::Grey);
  // Sizes vary around the 30 x 30 sampled square: exactly 30 x 30, wider, and the probe 48 x 40 in
  // variant 1. All of them keep the features of their kind.
  WritePicture(dir / (photos + "/dot10.bmp"), TSample::DotAt10, 30, 30);
  WritePicture(dir / "dot01.bmp", TSample::DotAt01, 40, 32);
  WritePicture(dir / "black.bmp", TSample::Black);
  WritePicture(dir / "probe/dot10-large.bmp", TSample::DotAt10, 48, 40, 1);

  const std::string chan = Encoded("陳大文");
  const std::string hui = Encoded("許功蓋");
  const std::string lee = Encoded("李四");
  // A mix of relative paths, an absolute path, and the line "Tom", which has no comma. That line
  // ends up with an empty path and a zero feature row, as the checks at the end show.
  const std::vector<std::string> data = {
      "faces/grey.bmp," + chan,
      photos + "/dot10.bmp," + hui,
      dir / "dot01.bmp" + ",Carol",
      "black.bmp," + lee,
      "Tom",
  };
  LoadData(data);
  Train();
  SelectMode(1);
  EXPECT_FALSE(form->Button2.Enabled());
  EXPECT_TRUE(form->Button4.Enabled());
  dialogs.Answers = {dir / "probe/dot10-large.bmp"};
  Click(form->Button1);
  // 0xFFFFFFF0 prints as -16 and 5 as 5, so the elapsed time is 5 - (-16) = 21.
  ticks = {0xFFFFFFF0u, 5u};
  Click(form->Button4);
  const std::string report = dir / "report.htm";
  // An existing file at the target is replaced by the report.
  WriteFile(report, "an older report");
  dialogs.Answers = {report};
  Click(form->Button7);
  // The message after << is evaluated only when the assertion fails, that is, when a box exists,
  // so Boxes()[0] is in range.
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;

  std::vector<std::string> log = InitialLog();
  Append(log, {Encoded("待處理開檔完成")});
  // One completion line per data line, including "Tom", which has no picture.
  for (int i = 0; i < 5; ++i) log.push_back(Encoded("--處理完成--"));
  // Identification logs the open, the sentence, the start tick, the end tick and the elapsed time.
  // Saving logs two lines, the second holding the report's path.
  Append(log, {Encoded("all處理完成"), Encoded("待處理開檔完成"), Encoded("這是") + hui + Encoded("同學"),
               Encoded("起始 TickTime=") + "-16 mS", Encoded("結束 TickTime=") + "5 mS",
               Encoded("花費時間 =") + "21 mS", Encoded("處理存檔完成"),
               Encoded("結果存成=") + report + Encoded(",請以Bowser開啟")});
  EXPECT_EQ(Lines(form->Memo1), log);

  std::vector<std::string> listings;
  // Only the four lines with pictures produce training listings; the probe's indented listing
  // follows them.
  Append(listings, TrainingListing("faces/grey.bmp", TSample::Grey));
  Append(listings, TrainingListing(photos + "/dot10.bmp", TSample::DotAt10));
  Append(listings, TrainingListing(dir / "dot01.bmp", TSample::DotAt01));
  Append(listings, TrainingListing("black.bmp", TSample::Black));
  Append(listings, ProbeListing(TSample::DotAt10));
  EXPECT_EQ(Lines(form->Memo2), listings);
  // The data pane keeps the loaded lines unchanged.
  EXPECT_EQ(Lines(form->Memo3), data);

  // The DotAt10 probe's nearest entry is the second one. Its source appears exactly as written in
  // the data file.
  const std::vector<std::string> block = ReportBlock(photos + "/dot10.bmp", hui, FeatureTexts(TSample::DotAt10));
  ASSERT_EQ(block.size(), 47u);
  EXPECT_EQ(Lines(form->Memo4), block);
  // The saved file holds the pane's lines, each ending in CR LF.
  EXPECT_EQ(ReadFile(report), PaneText(block));

  EXPECT_EQ(form->Labels, (std::vector<std::string>{chan, hui, "Carol", lee, "Tom"}));
  EXPECT_EQ(form->Paths, (std::vector<std::string>{"faces/grey.bmp", photos + "/dot10.bmp", dir / "dot01.bmp",
                                                    "black.bmp", ""}));
  // Value-initialised to zeros, with 1.0 at index 1. The comparison is exact, not within a
  // tolerance.
  app::FeatureVector unit1{};
  unit1[1] = 1.0;
  EXPECT_EQ(form->ProbeRow, unit1);
  EXPECT_EQ(form->Features[1], unit1);
  EXPECT_EQ(form->Features[4], app::FeatureVector{});
  // LastFileName holds the probe's path; saving the report does not replace it.
  EXPECT_EQ(form->LastFileName, dir / "probe/dot10-large.bmp");
}

TEST(Form1RoadBytes, TheBig5ReportIsByteExact) {
  // Pins the Big5 bytes Encoded produces, which the raw bytes in the next test are written
  // against.
  CodePageScope big5("BIG5");
  ASSERT_TRUE(big5.Ok());
  EXPECT_EQ(Encoded("這是"), Hex("B3 6F AC 4F"));
  EXPECT_EQ(Encoded("同學"), Hex("A6 50 BE C7"));
  EXPECT_EQ(Encoded("許功蓋"), Hex("B3 5C A5 5C BB 5C"));
  EXPECT_EQ(Encoded("特徵向量"), Hex("AF 53 BC 78 A6 56 B6 71"));
  EXPECT_EQ(Encoded("照片"), Hex("B7 D3 A4 F9"));
}

// Shares Form1Road's code-page set-up but is instantiated only for BIG5, below.
class Form1Big5 : public Form1Road {};

TEST_P(Form1Big5, TheReportCarriesBig5BytesUntouched) {
  // Big5 trail bytes "\" and "|" must pass the escaping as they are.
  std::filesystem::create_directories(dir.Path() / Hex("B7 D3 A4 F9"));
  WritePicture(dir / (Hex("B7 D3 A4 F9") + "/a.bmp"), TSample::DotAt01);
  // The folder and label are given as raw Big5 bytes, so what they are does not depend on Encoded.
  LoadData({Hex("B7 D3 A4 F9") + "/a.bmp," + Hex("B3 5C A5 5C BB 5C A7 F5 A5 7C")});
  Train();
  WritePicture(dir / "probe.bmp", TSample::DotAt01, 35, 35, 2);
  Identify(dir / "probe.bmp");
  const std::string report = dir / "r.htm";
  dialogs.Answers = {report};
  Click(form->Button7);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;

  // Expected file: each line ends in CR LF. The sentence is the prefix bytes, the label bytes and
  // the suffix bytes run together. The DotAt01 probe matches the only entry, so feature 1 is "1"
  // and the rest are "0".
  std::string want = "</Body>\r\n</HTML>\r\n<BR><IMG SRC= " + Hex("B7 D3 A4 F9") + "/a.bmp\r\n<BR>\r\n" +
                     Hex("B3 6F AC 4F B3 5C A5 5C BB 5C A7 F5 A5 7C A6 50 BE C7") + "\r\n";
  for (int n = 1; n <= 20; ++n)
    want += "<BR>\r\n" + Hex("AF 53 BC 78 A6 56 B6 71") + std::to_string(n) + " = " + (n == 1 ? "1" : "0") + "\r\n";
  want += "</Body>\r\n</HTML>\r\n";
  EXPECT_EQ(ReadFile(report), want);
  // The last log line holds the report's path between the encoded prefix and suffix bytes.
  EXPECT_EQ(form->Memo1.Lines[form->Memo1.Lines.Count() - 1],
            Hex("B5 B2 AA 47 A6 73 A6 A8 3D") + report + Hex("2C BD D0 A5 48 42 6F 77 73 65 72 B6 7D B1 D2"));
}

INSTANTIATE_TEST_SUITE_P(CodePages, Form1Road, ::testing::Values("UTF-8", "BIG5"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Names the two instances after their parameter's first letter.
                           return info.param[0] == 'U' ? std::string("Utf8") : std::string("Big5");
                         });
// Same prefix as above, but a different suite, so the test names do not clash.
INSTANTIATE_TEST_SUITE_P(CodePages, Form1Big5, ::testing::Values("BIG5"));

// ---------------------------------------------------------------------------
// The nearest entry.

struct TEntry {
  std::string Label;
  // An entry without a picture gets the path "x".
  std::optional<TSample> Kind;  // none: a path too short to analyse
};

struct TNearestCase {
  std::string Name;
  std::vector<TEntry> Entries;
  // Whether Train runs after loading the data.
  bool Trained;
  TSample Probe;
  std::optional<std::size_t> ProbeIsEntry;  // the probe is that entry's own file
  std::optional<std::size_t> PaneKeeps;     // lines left in the pane after training
  // Index into Entries of the expected result. It is used only when Trained is set and the index
  // is in range; otherwise the report is expected to have an empty label and source and zero
  // features.
  std::size_t Best;
};
// Lets gtest print a case by its name.
void PrintTo(const TNearestCase& c, std::ostream* os) { *os << c.Name; }

// An entry's path is its label plus ".bmp", or "x" when it has no picture.
std::string PathOf(const TEntry& e) { return e.Kind ? e.Label + ".bmp" : "x"; }

// Grey entries labelled G0, G1 and so on, followed by the given extra entries.
std::vector<TEntry> Greys(std::size_t count, std::vector<TEntry> after = {}) {
  std::vector<TEntry> entries;
  for (std::size_t i = 0; i < count; ++i) entries.push_back({"G" + std::to_string(i), TSample::Grey});
  entries.insert(entries.end(), after.begin(), after.end());
  return entries;
}

class Form1Nearest : public Form1Test, public ::testing::WithParamInterface<TNearestCase> {};

// Loads and optionally trains the entries, then identifies a probe. It expects exactly five new
// log lines, the sentence second among them, and one report block for the expected entry.
TEST_P(Form1Nearest, FindsTheEarliestNearestEntry) {
  const TNearestCase& c = GetParam();
  std::vector<std::string> data;
  for (std::size_t i = 0; i < c.Entries.size(); ++i) {
    const TEntry& e = c.Entries[i];
    // Each entry gets its own variant, so no two files are identical even when their kinds match.
    if (e.Kind) WritePicture(dir / PathOf(e), *e.Kind, 32, 32, static_cast<int>(i));
    data.push_back(PathOf(e) + "," + e.Label);
  }
  LoadData(data);
  if (c.Trained) Train();
  if (c.PaneKeeps) {
    // Cuts the data pane to its first n lines after training; the trained rows beyond n stay in
    // Features.
    data.resize(*c.PaneKeeps);
    form->Memo3.Lines.SetText(PaneText(data));
  }
  std::string probe = dir / "probe.bmp";
  // The probe is either an entry's own file or a fresh 36 x 34 picture whose variant differs from
  // every entry's.
  if (c.ProbeIsEntry)
    probe = dir / PathOf(c.Entries[*c.ProbeIsEntry]);
  else
    WritePicture(probe, c.Probe, 36, 34, 99);
  // Counted before identifying, so the check below measures exactly what Identify adds.
  const std::size_t before = form->Memo1.Lines.Count();
  Identify(probe);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;

  std::string label, src;
  std::vector<std::string> features = kZeros;
  // Mirrors Best's rule: without training, or with an out-of-range index, the expected label,
  // source and features stay empty or zero.
  if (c.Trained && c.Best < c.Entries.size()) {
    const TEntry& best = c.Entries[c.Best];
    label = best.Label;
    src = PathOf(best);
    if (best.Kind) features = FeatureTexts(*best.Kind);
  }
  ASSERT_EQ(form->Memo1.Lines.Count(), static_cast<std::int32_t>(before) + 5);
  EXPECT_EQ(form->Memo1.Lines[static_cast<std::int32_t>(before) + 1], Encoded("這是") + label + Encoded("同學"));
  EXPECT_EQ(Lines(form->Memo4), ReportBlock(src, label, features));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Form1Nearest,
    ::testing::Values(
        TNearestCase{"NothingTrainedEmptyPane", {}, false, TSample::DotAt10, {}, {}, 0},
        TNearestCase{"PaneLoadedButNotTrained", {{"A", TSample::DotAt10}, {"B", TSample::Black}}, false,
                     TSample::DotAt10, {}, {}, 0},
        TNearestCase{"TieKeepsTheEarliest", {{"Grey", TSample::Grey}, {"Red", TSample::Red}}, true,
                     TSample::DotAt10, {}, {}, 0},
        TNearestCase{"IdenticalVectorsAtDistanceZero",
                     {{"C", TSample::DotAt01}, {"B", TSample::Black}, {"D", TSample::Diagonal}}, true,
                     TSample::Black, {}, {}, 1},
        TNearestCase{"APictureOfTheSetItself",
                     {{"G", TSample::Grey}, {"T", TSample::DotAt10}, {"C", TSample::DotAt01}}, true,
                     TSample::DotAt01, 2, {}, 2},
        TNearestCase{"ASkippedEntryTakesPartWithItsZeroRow", {{"S", std::nullopt}, {"G", TSample::Grey}}, true,
                     TSample::DotAt10, {}, {}, 0},
        TNearestCase{"TheTwentyFifthEntryIsTheNearest", Greys(24, {{"T", TSample::DotAt10}}), true,
                     TSample::DotAt10, {}, {}, 24},
        TNearestCase{"TheProbeIsNeverACandidate", Greys(22), true, TSample::DotAt10, {}, {}, 0},
        TNearestCase{"RowsBeyondThePaneAreNotSearched",
                     {{"G", TSample::Grey}, {"T", TSample::DotAt10}}, true, TSample::DotAt10, {}, 1, 0}),
    [](const ::testing::TestParamInfo<TNearestCase>& info) { return info.param.Name; });

// ---------------------------------------------------------------------------
// Pictures that cannot be analysed, and the empty box.

TEST_F(Form1Test, IdentifyingAnIconStopsAfterTheClosingPair) {
  WritePicture(dir / "a.bmp", TSample::Grey);
  LoadData({"a.bmp,A"});
  Train();
  // An icon, not a bitmap, stands in the box.
  form->Image1.Picture.Assign(std::make_unique<pictures::TIcon>(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFFu)));
  SelectMode(1);
  TFormState before = StateOf(*form);
  // The single queued tick must be consumed even though analysis fails right after it.
  ticks = {77u};
  Click(form->Button4);
  EXPECT_EQ(Boxes(), (std::vector<TErrorBox>{{kTitle, "Can only modify an image if it contains a bitmap."}}));
  EXPECT_TRUE(ticks.empty()) << "the start tick is read before the analysis";
  TFormState after = StateOf(*form);
  // Only the report pane changed, gaining the closing pair. Once that is put back, every other
  // field must match.
  EXPECT_EQ(after.Memo4, "</Body>\r\n</HTML>\r\n");
  after.Memo4 = before.Memo4;
  EXPECT_EQ(after, before);
}

TEST_F(Form1Test, AnEmptyBoxGetsAWhiteBitmapOfItsScreenSize) {
  SelectMode(1);
  // Nothing is trained and no picture is open.
  Click(form->Button4);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  const pictures::TBitmap* bitmap = form->Image1.Picture.Bitmap();
  ASSERT_NE(bitmap, nullptr);
  // The bitmap takes the screen size set in SetUp, 51 x 54, and is white throughout, so its
  // features are all ones.
  EXPECT_EQ(bitmap->Width(), 51);
  EXPECT_EQ(bitmap->Height(), 54);
  EXPECT_EQ(bitmap->GetPixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(bitmap->GetPixel(50, 53), 0x00FFFFFFu);
  EXPECT_EQ(Lines(form->Memo2), ProbeListing(TSample::Grey));
  app::FeatureVector ones{};
  ones.fill(1.0);
  EXPECT_EQ(form->ProbeRow, ones);
  EXPECT_EQ(Lines(form->Memo4), ReportBlock("", "", kZeros));
  // The third log line: the sentence directly follows the two initial lines with an empty label,
  // since no picture was opened.
  EXPECT_EQ(form->Memo1.Lines[2], Encoded("這是同學"));

  // The box keeps that bitmap.
  Click(form->Button4);
  // Same pointer: the second identification keeps the bitmap it finds instead of making a new one.
  EXPECT_EQ(form->Image1.Picture.Bitmap(), bitmap);
}

TEST_F(Form1Test, TwoIdentificationsGiveTwoBlocks) {
  WritePicture(dir / "t.bmp", TSample::DotAt10);
  WritePicture(dir / "c.bmp", TSample::DotAt01);
  LoadData({"t.bmp,T", "c.bmp,C"});
  Train();
  WritePicture(dir / "probe1.bmp", TSample::DotAt01, 32, 32, 3);
  WritePicture(dir / "probe2.bmp", TSample::DotAt10, 32, 32, 4);
  // Two readings per identification, consumed in order: 101 - 100 = 1 and 203 - 200 = 3.
  ticks = {100u, 101u, 200u, 203u};
  Identify(dir / "probe1.bmp");
  Identify(dir / "probe2.bmp");
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  std::vector<std::string> report = ReportBlock("c.bmp", "C", FeatureTexts(TSample::DotAt01));
  Append(report, ReportBlock("t.bmp", "T", FeatureTexts(TSample::DotAt10)));
  // Each identification appends its own 47-line block.
  ASSERT_EQ(report.size(), 94u);
  EXPECT_EQ(Lines(form->Memo4), report);
  std::vector<std::string> listings = Lines(form->Memo2);
  // Two trained pictures at 21 lines each make 42, followed by two probe listings of 20 lines
  // each.
  ASSERT_EQ(listings.size(), 42u + 40u);
  std::vector<std::string> probes(listings.begin() + 42, listings.end());
  std::vector<std::string> want = ProbeListing(TSample::DotAt01);
  Append(want, ProbeListing(TSample::DotAt10));
  EXPECT_EQ(probes, want);
  const std::vector<std::string> log = Lines(form->Memo1);
  ASSERT_GE(log.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 10, log.end()),
            (std::vector<std::string>{Encoded("待處理開檔完成"), Encoded("這是C同學"), Encoded("起始 TickTime=100 mS"),
                                      Encoded("結束 TickTime=101 mS"), Encoded("花費時間 =1 mS"),
                                      Encoded("待處理開檔完成"), Encoded("這是T同學"), Encoded("起始 TickTime=200 mS"),
                                      Encoded("結束 TickTime=203 mS"), Encoded("花費時間 =3 mS")}));
}

TEST_F(Form1Test, IdentifyingRightAfterTrainingAnalysesTheLastTrainingPicture) {
  WritePicture(dir / "a.bmp", TSample::Grey);
  WritePicture(dir / "b.bmp", TSample::DotAt10);
  // The last line is not analysed: the box keeps b.bmp.
  LoadData({"a.bmp,A", "b.bmp,B", "x,Skip"});
  Train();
  const pictures::TGraphic* trained = form->Image1.Picture.Graphic();
  SelectMode(1);
  Click(form->Button4);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  EXPECT_EQ(form->Image1.Picture.Graphic(), trained);
  // Identifying without opening a new picture analyses what the box still holds.
  EXPECT_EQ(form->ProbeRow, form->Features[1]);
  EXPECT_EQ(Lines(form->Memo4), ReportBlock("b.bmp", "B", FeatureTexts(TSample::DotAt10)));
  std::vector<std::string> listings = Lines(form->Memo2);
  ASSERT_EQ(listings.size(), 42u + 20u);
  EXPECT_EQ(std::vector<std::string>(listings.begin() + 42, listings.end()), ProbeListing(TSample::DotAt10));
  // The sentence is followed by the three tick lines.
  EXPECT_EQ(form->Memo1.Lines[form->Memo1.Lines.Count() - 4], Encoded("這是B同學"));
}

// The mode only enables the button; a click that reaches the handler in the
// training mode identifies all the same.
TEST_F(Form1Test, IdentifyingDoesNotCheckTheMode) {
  WritePicture(dir / "t.bmp", TSample::DotAt10);
  WritePicture(dir / "c.bmp", TSample::DotAt01);
  LoadData({"t.bmp,T", "c.bmp,C"});
  Train();
  WritePicture(dir / "probe.bmp", TSample::DotAt01, 32, 32, 2);
  dialogs.Answers = {dir / "probe.bmp"};
  Click(form->Button1);
  // Button1 leaves the mode unchanged, so Button4 is still disabled here.
  ASSERT_EQ(form->RadioGroup1.ItemIndex(), 0);
  ASSERT_FALSE(form->Button4.Enabled());
  // Click calls OnClick directly, ignoring Enabled; this is the first identification.
  Click(form->Button4);
  SelectMode(1);
  SelectMode(0);
  // The second identification, called directly after the mode has gone back to 0.
  form->Button4Click();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  std::vector<std::string> report = ReportBlock("c.bmp", "C", FeatureTexts(TSample::DotAt01));
  Append(report, ReportBlock("c.bmp", "C", FeatureTexts(TSample::DotAt01)));
  EXPECT_EQ(Lines(form->Memo4), report);
  EXPECT_EQ(form->ProbeRow, form->Features[1]);
}

TEST_F(Form1Test, TickReadingsArePrintedAsSigned32BitNumbers) {
  struct {
    std::uint32_t T0, T1;
    const char* Start;
    const char* End;
    const char* Elapsed;
  } const cases[] = {
      {0u, 0u, "0", "0", "0"},
      {0x7FFFFFFFu, 0x80000000u, "2147483647", "-2147483648", "1"},
      {0xFFFFFFFFu, 0u, "-1", "0", "1"},
      {10u, 4u, "10", "4", "-6"},
      {0x80000000u, 0x7FFFFFFFu, "-2147483648", "2147483647", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    ticks = {c.T0, c.T1};
    // Nothing is loaded, so each pass only adds its own log lines; the last three are checked.
    SelectMode(1);
    Click(form->Button4);
    const std::int32_t n = form->Memo1.Lines.Count();
    ASSERT_GE(n, 3);
    EXPECT_EQ(form->Memo1.Lines[n - 3], Encoded("起始 TickTime=") + c.Start + " mS");
    EXPECT_EQ(form->Memo1.Lines[n - 2], Encoded("結束 TickTime=") + c.End + " mS");
    EXPECT_EQ(form->Memo1.Lines[n - 1], Encoded("花費時間 =") + c.Elapsed + " mS");
  }
}

TEST_F(Form1Test, MarkupInALabelOrAPathIsEscapedInTheReportOnly) {
  const std::string path = "a b=c>d<e\t\"f'&.bmp";
  const std::string label = "<b>\"Tom\" & 'Jerry'</b>";
  WritePicture(dir / path, TSample::DotAt10);
  LoadData({path + "," + label});
  Train();
  WritePicture(dir / "probe.bmp", TSample::DotAt10, 32, 32, 5);
  Identify(dir / "probe.bmp");
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  EXPECT_EQ(Lines(form->Memo4),
            ReportBlock("a&#32;b&#61;c&gt;d&lt;e&#9;&quot;f&#39;&amp;.bmp",
                        "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;", FeatureTexts(TSample::DotAt10)));
  // The log and the listing are plain text and keep them as they are.
  EXPECT_EQ(form->Memo2.Lines[0], path);
  const std::vector<std::string> log = Lines(form->Memo1);
  // The sentence is the fourth line from the end, ahead of the three tick lines.
  EXPECT_EQ(log[log.size() - 4], Encoded("這是") + label + Encoded("同學"));
}

// ---------------------------------------------------------------------------
// Saving the report.

// What stands at the target's name before the save.
enum class TStanding { Nothing, Folder, Fifo };

struct TSaveFailure {
  const char* Name;
  const char* Target;  // in the scratch folder, unless absolute
  TStanding Standing;
  // Applied with chmod, and checked unchanged after the failed save.
  mode_t EarlierMode;   // of the earlier report beside it
  bool LimitFileSize;   // writing fails past a few bytes
  // The first "%s" is replaced with the target's full path.
  const char* Message;  // %s: the target
};
void PrintTo(const TSaveFailure& c, std::ostream* os) { *os << c.Name; }

class Form1SaveFailure : public Form1Test, public ::testing::WithParamInterface<TSaveFailure> {};

std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // The path of every file and folder under the scratch folder, relative to it, so a leftover
  // temporary file would show up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.insert(entry.path().lexically_relative(folder).string());
  return names;
}

TEST_P(Form1SaveFailure, LeavesTheEarlierFileThePaneAndTheLogAsTheyWere) {
  const TSaveFailure& c = GetParam();
  const std::string earlier = dir / "report.htm";
  WriteFile(earlier, "the earlier report");
  ASSERT_EQ(::chmod(earlier.c_str(), c.EarlierMode), 0);
  // Absolute targets such as /dev/null are used as they are.
  const std::string target = c.Target[0] == '/' ? std::string(c.Target) : dir / c.Target;
  if (c.Standing == TStanding::Folder) std::filesystem::create_directory(target);
  if (c.Standing == TStanding::Fifo) {
    ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
  }
  SelectMode(1);
  // Produces a 47-line report to save, far longer than the 16-byte size limit.
  Click(form->Button4);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  // Snapshot after identifying, so a failed save must change none of it, the log included.
  const TFormState before = StateOf(*form);
  // The folder's contents before the save, compared again after it.
  const std::set<std::string> files = Listing(dir.Path());

  dialogs.Answers = {target};
  if (c.LimitFileSize) {
    // The limit holds for root as well; past it a write fails with EFBIG
    // instead of the signal ending the process.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, to 16 bytes.
    small.rlim_cur = 16;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Click(form->Button7);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  } else {
    Click(form->Button7);
  }

  std::string message = c.Message;
  if (auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, target);
  // Exactly one box, with the program's title.
  EXPECT_EQ(Boxes(), (std::vector<TErrorBox>{{kTitle, message}}));
  EXPECT_EQ(StateOf(*form), before);
  EXPECT_EQ(ReadFile(earlier), "the earlier report");
  EXPECT_EQ(std::filesystem::status(earlier).permissions(), static_cast<std::filesystem::perms>(c.EarlierMode));
  EXPECT_EQ(Listing(dir.Path()), files) << "no file is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Form1SaveFailure,
    ::testing::Values(
        TSaveFailure{"FolderMissing", "no-such-folder/r.htm", TStanding::Nothing, 0644, false, "Cannot create file %s."},
        TSaveFailure{"TargetIsAFolder", "a-folder", TStanding::Folder, 0644, false, "Cannot create file %s."},
        TSaveFailure{"WriteFails", "report.htm", TStanding::Nothing, 0644, true, "Stream write error."},
        // Refused by its permission bits, also when the program runs as root.
        TSaveFailure{"ReadOnlyReport", "report.htm", TStanding::Nothing, 0444, false, "Cannot create file %s."},
        // A FIFO would hold the window until someone read it.
        TSaveFailure{"Fifo", "pipe.htm", TStanding::Fifo, 0644, false, "Cannot create file %s."},
        TSaveFailure{"Device", "/dev/null", TStanding::Nothing, 0644, false, "Cannot create file %s."}),
    [](const ::testing::TestParamInfo<TSaveFailure>& info) { return std::string(info.param.Name); });

// Every name the system holds saves, however long; the temporary file's
// name does not grow with it.
TEST_F(Form1Test, TheLongestLegalNamesSave) {
  std::string chinese;
  // 85 three-byte characters make 255 bytes.
  for (int i = 0; i < 85; ++i) chinese += "\xE5\xA0\xB1";  // 報 in UTF-8: 255 bytes
  // 251 + 4 = 255 bytes, like the other name.
  const std::string names[] = {std::string(251, 'r') + ".htm", chinese};
  SelectMode(1);
  Click(form->Button4);
  for (const std::string& name : names) {
    ASSERT_EQ(name.size(), 255u);
    const std::string report = dir / name;
    dialogs.Answers = {report};
    Click(form->Button7);
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
    // The file holds the pane's text exactly.
    EXPECT_EQ(ReadFile(report), form->Memo4.Lines.Text());
    const std::vector<std::string> log = Lines(form->Memo1);
    EXPECT_EQ(log.back(), Encoded("結果存成=") + report + Encoded(",請以Bowser開啟"));
  }
  // Only the two reports remain; no temporary file is left.
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{names[0], names[1]}));
}

TEST_F(Form1Test, SavingAnEmptyReportWritesAnEmptyFile) {
  SelectMode(1);
  Click(form->Button4);
  // After Button6, the report pane is empty and the log holds only the save's two lines, as the
  // checks below show.
  Click(form->Button6);
  const std::string report = dir / "empty.htm";
  WriteFile(report, "something older");
  dialogs.Answers = {report};
  Click(form->Button7);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  EXPECT_EQ(ReadFile(report), "");
  EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{Encoded("處理存檔完成"),
                                                            Encoded("結果存成=") + report + Encoded(",請以Bowser開啟")}));
  EXPECT_EQ(form->LastFileName, "") << "the report's name is not kept";
}

TEST_F(Form1Test, TheSavedReportHoldsTypedTextAsItIs) {
  // Typed text with no final CR LF.
  form->Memo4.Lines.SetText("typed\r\nby hand");
  const std::string report = dir / "typed.htm";
  dialogs.Answers = {report};
  Click(form->Button7);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  // No line ending is added to the last line.
  EXPECT_EQ(ReadFile(report), "typed\r\nby hand");
}

}  // namespace
}  // namespace form1_test
