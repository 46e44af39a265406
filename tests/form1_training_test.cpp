// Loading the data file and the training run: how lines become entries, what
// a failing picture leaves behind, tables beyond 20 entries, and where
// relative picture paths are read from.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "app/Form1.h"
#include "pictures/Bitmap.h"
#include "runtime/text/NumberText.h"
#include "tests/form1_fixture.h"

namespace form1_test {
namespace {

using testing_support::TestData;
using testing_support::WriteFile;

// The 21 lines a training run lists for one analysed entry.
std::vector<std::string> Listing(const std::string& path, TSample kind) {
  // The path line comes first, then Feature1 to Feature20 each with the sample's text: 21 lines in
  // all.
  std::vector<std::string> lines = {path};
  const std::vector<std::string> features = FeatureTexts(kind);
  for (std::size_t j = 0; j < features.size(); ++j)
    lines.push_back("Feature" + std::to_string(j + 1) + " = " + features[j]);
  return lines;
}

// Concatenates the parts in the order given.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> Repeat(const std::string& line, std::size_t times) {
  return std::vector<std::string>(times, line);
}

// A row as its feature texts; a row never analysed is all "0".
std::vector<std::string> Texts(const app::FeatureVector& row) {
  std::vector<std::string> texts;
  for (double feature : row) texts.push_back(rt::FloatToStr(feature));
  return texts;
}

std::vector<std::vector<std::string>> Texts(const std::vector<app::FeatureVector>& rows) {
  std::vector<std::vector<std::string>> texts;
  for (const app::FeatureVector& row : rows) texts.push_back(Texts(row));
  return texts;
}

const std::vector<std::string> kZeroRow(20, "0");

TEST_F(Form1Test, LoadingTheDataFileReplacesThePaneAndLogs) {
  // Text already in the pane shows that loading replaces it instead of appending.
  form->Memo3.Lines.SetText("typed by hand\r\n");
  const std::string data = dir / "faces.txt";
  // Every kind of line end, and a last line without one.
  WriteFile(data, "a.bmp,A\r\nb.bmp,B\nc.bmp,C\rd.bmp,D");
  dialogs.Answers = {data};
  Click(form->Button5);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  // LastFileName keeps the chosen data file. Later tests show its folder is where relative picture
  // paths are read from.
  EXPECT_EQ(form->LastFileName, data);
  EXPECT_EQ(Lines(form->Memo3), (std::vector<std::string>{"a.bmp,A", "b.bmp,B", "c.bmp,C", "d.bmp,D"}));
  EXPECT_EQ(Lines(form->Memo1), Joined({InitialLog(), {Encoded("待處理開檔完成")}}));
  // Only one log line is added, and no table row exists until a training run.
  EXPECT_TRUE(form->Labels.empty()) << "loading is not training";
}

struct TDataLineCase {
  const char* Name;
  const char* Line;
  const char* Path;
  const char* Label;
  bool Analysed;
};
void PrintTo(const TDataLineCase& c, std::ostream* os) { *os << c.Name; }

class Form1DataLine : public Form1Test, public ::testing::WithParamInterface<TDataLineCase> {};

TEST_P(Form1DataLine, SplitsAtTheFirstCommaAndAnalysesOnlyLongerPaths) {
  const TDataLineCase& c = GetParam();
  // A file of that very name in the data file's folder.
  WritePicture(dir / "C:\\a.bmp", TSample::DotAt10);
  // The single line is loaded and trained. Every case, analysed or not, must still produce one
  // table row.
  LoadData({c.Line});
  Train();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  ASSERT_EQ(form->Labels.size(), 1u);
  EXPECT_EQ(form->Labels[0], c.Label);
  EXPECT_EQ(form->Paths[0], c.Path);
  // An eight-byte path such as "C:\a.bmp" is read. The three-byte "a.b" and empty paths are
  // skipped, leaving a zero row and no listing.
  EXPECT_EQ(Texts(form->Features[0]), c.Analysed ? FeatureTexts(TSample::DotAt10) : kZeroRow);
  EXPECT_EQ(Lines(form->Memo2), c.Analysed ? Listing(c.Path, TSample::DotAt10) : std::vector<std::string>{});
  // Each entry adds one "--處理完成--" whether analysed or not, and a completed run ends with
  // "all處理完成".
  EXPECT_EQ(Lines(form->Memo1),
            Joined({InitialLog(), {Encoded("待處理開檔完成"), Encoded("--處理完成--"), Encoded("all處理完成")}}));
  // The picture box is filled only when a picture was actually read.
  EXPECT_EQ(form->Image1.Picture.Graphic() != nullptr, c.Analysed);
}

INSTANTIATE_TEST_SUITE_P(Lines, Form1DataLine,
                         ::testing::Values(TDataLineCase{"PathAndLabel", "C:\\a.bmp,Tom", "C:\\a.bmp", "Tom", true},
                                           TDataLineCase{"OnlyTheFirstCommaSplits", "C:\\a.bmp,Tom, Jr.",
                                                         "C:\\a.bmp", "Tom, Jr.", true},
                                           TDataLineCase{"NoComma", "Tom", "", "Tom", false},
                                           TDataLineCase{"CommaFirst", ",Tom", "", "Tom", false},
                                           TDataLineCase{"PathOfThreeBytes", "a.b,Tom", "a.b", "Tom", false},
                                           TDataLineCase{"CommaLast", "C:\\a.bmp,", "C:\\a.bmp", "", true},
                                           TDataLineCase{"EmptyLine", "", "", "", false}),
                         [](const ::testing::TestParamInfo<TDataLineCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(Form1Test, AnEmptyPaneOnlyLogsTheEnd) {
  Train();
  // An empty pane skips straight to the end message and leaves the table and listing empty.
  EXPECT_EQ(Lines(form->Memo1), Joined({InitialLog(), {Encoded("all處理完成")}}));
  EXPECT_TRUE(form->Features.empty());
  EXPECT_EQ(form->Memo2.Lines.Text(), "");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Form1Test, TrainingDoesNothingInTheAnalysisMode) {
  WritePicture(dir / "a.bmp", TSample::Grey);
  LoadData({"a.bmp,A"});
  SelectMode(1);
  ASSERT_FALSE(form->Button2.Enabled());
  // The whole form state is captured, so any change by the handler shows.
  const TFormState before = StateOf(*form);
  // The face never forwards a click on a disabled button; the handler checks anyway.
  Click(form->Button2);
  // Calling the handler directly bypasses the disabled button. The handler's own mode check must
  // still leave everything unchanged.
  form->Button2Click();
  EXPECT_EQ(StateOf(*form), before);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Form1Test, EachRunAppendsItsListingsAndOverwritesTheTable) {
  WritePicture(dir / "one.bmp", TSample::Grey);
  WritePicture(dir / "two.bmp", TSample::Black);
  // "x" is a one-byte path, so it is never read. It still gets a row, a label and a log line.
  LoadData({"one.bmp,One", "two.bmp,Two", "x,Skip"});
  Train();
  Train();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  const std::vector<std::string> run = Joined({Listing("one.bmp", TSample::Grey), Listing("two.bmp", TSample::Black)});
  // Memo2 is appended to by each run, never cleared, so the same listing appears twice.
  EXPECT_EQ(Lines(form->Memo2), Joined({run, run}));
  // Each run logs three entry lines and one end line; no further load message follows.
  const std::vector<std::string> runLog = Joined({Repeat(Encoded("--處理完成--"), 3), {Encoded("all處理完成")}});
  EXPECT_EQ(Lines(form->Memo1), Joined({InitialLog(), {Encoded("待處理開檔完成")}, runLog, runLog}));
  EXPECT_EQ(form->Labels, (std::vector<std::string>{"One", "Two", "Skip"}));
  EXPECT_EQ(form->Paths, (std::vector<std::string>{"one.bmp", "two.bmp", "x"}));
  // Each run rewrites rows 0 to 2, leaving the same table after the second run.
  EXPECT_EQ(Texts(form->Features), (std::vector<std::vector<std::string>>{FeatureTexts(TSample::Grey), FeatureTexts(TSample::Black), kZeroRow}));
  // The box keeps the last analysed picture, the engine its grey levels.
  ASSERT_NE(form->Image1.Picture.Bitmap(), nullptr);
  // two.bmp was the last picture read, and it is black, so the engine's grey levels are 0.
  EXPECT_EQ(form->Engine->Gray[0][0], 0);
  EXPECT_EQ(form->Engine->ImageWidth, 30);

  // A shorter pane leaves the rows beyond it as they were.
  form->Memo3.Lines.SetText("two.bmp,Second\r\n");
  Train();
  EXPECT_EQ(form->Labels, (std::vector<std::string>{"Second", "Two", "Skip"}));
  EXPECT_EQ(form->Paths, (std::vector<std::string>{"two.bmp", "two.bmp", "x"}));
  EXPECT_EQ(Texts(form->Features), (std::vector<std::vector<std::string>>{FeatureTexts(TSample::Black), FeatureTexts(TSample::Black), kZeroRow}));
}

// A picture that stops the run at entry 2. The run before it filled all four
// entries, so what the failing run did and did not overwrite shows.
struct TTrainingFailure {
  const char* Name;
  // Line replaces entry 2 in the second run.
  const char* Line;      // entry 2; FACEID_TESTDATA stands for the test data folder
  const char* File;      // written into the scratch folder with Contents, or null
  const char* Contents;  // null: a BMP
  const char* Message;   // %s: the scratch folder
  bool Loads;            // the picture loads but is not a bitmap
};
void PrintTo(const TTrainingFailure& c, std::ostream* os) { *os << c.Name; }

class Form1TrainingFailure : public Form1Test, public ::testing::WithParamInterface<TTrainingFailure> {};

TEST_P(Form1TrainingFailure, StopsAtTheEntryAndKeepsWhatWasDone) {
  const TTrainingFailure& c = GetParam();
  WritePicture(dir / "zero.bmp", TSample::Grey);
  // one.bmp is 33 x 31, so the box can be recognised as still showing it after a failure that
  // loads nothing.
  WritePicture(dir / "one.bmp", TSample::DotAt01, 33, 31);
  WritePicture(dir / "two.bmp", TSample::Black);
  WritePicture(dir / "three.bmp", TSample::Diagonal);
  if (c.File != nullptr) WriteFile(dir / c.File, c.Contents);
  LoadData({"zero.bmp,Zero", "one.bmp,One", "two.bmp,Two", "three.bmp,Three"});
  Train();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  const std::vector<std::string> firstListing = Lines(form->Memo2);
  const std::vector<std::string> firstLog = Lines(form->Memo1);

  // The first two entries change too, so that their new rows show.
  WritePicture(dir / "zero2.bmp", TSample::DotAt10);
  std::string line = c.Line;
  // 15 is the length of "FACEID_TESTDATA". The placeholder becomes the test data folder so icon
  // and metafile paths resolve.
  if (auto at = line.find("FACEID_TESTDATA"); at != std::string::npos) line.replace(at, 15, TestData(""));
  // Changing entries 0 and 1 shows that rows before the failure are rewritten, while entry 3's new
  // line shows rows after it are left alone.
  form->Memo3.Lines.SetText(PaneText({"zero2.bmp,Zero2", "one.bmp,One2", line, "three.bmp,Three2"}));
  SelectMode(1);
  // The run follows a switch to mode 1 and back, so training runs again after a mode change.
  SelectMode(0);
  Train();

  std::string message = c.Message;
  if (auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, dir.Path().string());
  // Exactly one box appears, with the form's title and the failure text. "%s" is replaced by the
  // scratch folder for the missing-file case.
  EXPECT_EQ(Boxes(), (std::vector<TErrorBox>{{kTitle, message}}));
  const std::string path = line.substr(0, line.find(','));
  // The failing entry's label and path are written, but its features keep the first run's black
  // row. Entry 3 keeps its old label, path and row.
  EXPECT_EQ(form->Labels, (std::vector<std::string>{"Zero2", "One2", "Bad", "Three"}));
  EXPECT_EQ(form->Paths, (std::vector<std::string>{"zero2.bmp", "one.bmp", path, "three.bmp"}));
  EXPECT_EQ(Texts(form->Features), (std::vector<std::vector<std::string>>{FeatureTexts(TSample::DotAt10), FeatureTexts(TSample::DotAt01),
                                                              FeatureTexts(TSample::Black), FeatureTexts(TSample::Diagonal)}));
  // Only the two entries analysed before the failure are listed. The log gets their two lines and
  // no end line.
  EXPECT_EQ(Lines(form->Memo2),
            Joined({firstListing, Listing("zero2.bmp", TSample::DotAt10), Listing("one.bmp", TSample::DotAt01)}));
  EXPECT_EQ(Lines(form->Memo1), Joined({firstLog, Repeat(Encoded("--處理完成--"), 2)}));
  const pictures::TGraphic* shown = form->Image1.Picture.Graphic();
  ASSERT_NE(shown, nullptr);
  // Icons and metafiles load and are shown before analysis refuses them. The other failures load
  // nothing, leaving entry 1's bitmap in the box.
  if (c.Loads) {
    EXPECT_NE(shown->Kind(), pictures::TGraphicKind::Bitmap);
  } else {
    // Still entry 1's picture.
    EXPECT_EQ(shown->Kind(), pictures::TGraphicKind::Bitmap);
    EXPECT_EQ(shown->Width(), 33);
    EXPECT_EQ(shown->Height(), 31);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Form1TrainingFailure,
    ::testing::Values(
        TTrainingFailure{"MissingPicture", "missing.bmp,Bad", nullptr, nullptr, "Cannot open file %s/missing.bmp.",
                         false},
        TTrainingFailure{"UnknownExtension", "two.jpeg,Bad", "two.jpeg", "JFIF",
                         "Unknown picture file extension (.jpeg)", false},
        TTrainingFailure{"DamagedBitmap", "broken.bmp,Bad", "broken.bmp", "BM\x10\0\0\0 truncated",
                         "Bitmap image is not valid.", false},
        TTrainingFailure{"Icon", "FACEID_TESTDATA/ico/icotool_24bit_32.ico,Bad", nullptr, nullptr,
                         "Can only modify an image if it contains a bitmap.", true},
        TTrainingFailure{"Metafile", "FACEID_TESTDATA/metafile/inkscape_drawing.emf,Bad", nullptr, nullptr,
                         "Can only modify an image if it contains a bitmap.", true}),
    [](const ::testing::TestParamInfo<TTrainingFailure>& info) { return std::string(info.param.Name); });

TEST_F(Form1Test, AMissingPictureAndThenAnIconStopTwoRunsInARow) {
  WritePicture(dir / "a.bmp", TSample::Grey);
  WritePicture(dir / "b.bmp", TSample::DotAt10);
  const std::string icon = TestData("ico/im_8bit_32.ico");
  LoadData({"a.bmp,A", "gone.bmp,Gone", "b.bmp,B"});
  Train();
  ASSERT_EQ(Boxes().size(), 1u);
  // The error names the path resolved under the data file's folder.
  EXPECT_EQ(Boxes()[0].Text, "Cannot open file " + (dir / "gone.bmp") + ".");
  // The run stops at the missing entry, so the table holds only the two rows up to it; the missing
  // entry's row is zeros.
  EXPECT_EQ(form->Labels, (std::vector<std::string>{"A", "Gone"}));
  EXPECT_EQ(Texts(form->Features), (std::vector<std::vector<std::string>>{FeatureTexts(TSample::Grey), kZeroRow}));

  form->Memo3.Lines.SetText(PaneText({"b.bmp,B", icon + ",Icon", "a.bmp,A"}));
  Train();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].Text, "Can only modify an image if it contains a bitmap.");
  EXPECT_EQ(form->Labels, (std::vector<std::string>{"B", "Icon"}));
  EXPECT_EQ(form->Paths, (std::vector<std::string>{"b.bmp", icon}));
  EXPECT_EQ(Texts(form->Features), (std::vector<std::vector<std::string>>{FeatureTexts(TSample::DotAt10), kZeroRow}));
  // Each run lists only the one picture it read before stopping.
  EXPECT_EQ(Lines(form->Memo2), Joined({Listing("a.bmp", TSample::Grey), Listing("b.bmp", TSample::DotAt10)}));
  EXPECT_EQ(Lines(form->Memo1), Joined({InitialLog(),
                                        {Encoded("待處理開檔完成"), Encoded("--處理完成--"), Encoded("--處理完成--")}}));
  ASSERT_NE(form->Image1.Picture.Graphic(), nullptr);
  // The icon loaded before analysis refused it, so the box shows it.
  EXPECT_EQ(form->Image1.Picture.Graphic()->Kind(), pictures::TGraphicKind::Icon);
}

TEST_F(Form1Test, TheTableGrowsBeyondTwentyEntries) {
  std::vector<std::string> data;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    // Grey and black pictures alternate, so every row's expected features follow from i's parity.
    WritePicture(dir / name, i % 2 == 0 ? TSample::Grey : TSample::Black, 32, 32, i);
    data.push_back(name + ",P" + std::to_string(i));
  }
  LoadData(data);
  Train();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  ASSERT_EQ(form->Features.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(form->Labels[i], "P" + std::to_string(i));
    EXPECT_EQ(form->Paths[i], "p" + std::to_string(i) + ".bmp");
    EXPECT_EQ(Texts(form->Features[i]), FeatureTexts(i % 2 == 0 ? TSample::Grey : TSample::Black)) << i;
  }
  // 30 entries of 21 listing lines each give 630 lines.
  EXPECT_EQ(form->Memo2.Lines.Count(), 30 * 21);
  EXPECT_EQ(Lines(form->Memo1),
            Joined({InitialLog(), {Encoded("待處理開檔完成")}, Repeat(Encoded("--處理完成--"), 30),
                    {Encoded("all處理完成")}}));
}

TEST_F(Form1Test, RelativePathsAreReadFromTheDataFilesFolder) {
  std::filesystem::create_directories(dir.Path() / "data" / "faces");
  std::filesystem::create_directories(dir.Path() / "elsewhere");
  WritePicture(dir / "data/faces/a.bmp", TSample::DotAt10);
  WritePicture(dir / "elsewhere/probe.bmp", TSample::DotAt01);
  // A picture of the same name in the folder the picture dialog visits last
  // must not be the one read.
  WritePicture(dir / "elsewhere/a.bmp", TSample::Grey);
  // Copies of a.bmp in the folder the probe dialog visits and in its faces subfolder would be read
  // if paths resolved against that folder.
  std::filesystem::create_directories(dir.Path() / "elsewhere" / "faces");
  WritePicture(dir / "elsewhere/faces/a.bmp", TSample::Grey);

  LoadDataFile(dir / "data/list.txt", {"faces/a.bmp,A", "faces/missing.bmp,M"});
  dialogs.Answers = {dir / "elsewhere/probe.bmp"};
  // Opening a probe from elsewhere happens between loading and training.
  Click(form->Button1);
  Train();

  EXPECT_EQ(form->Paths[0], "faces/a.bmp");
  EXPECT_EQ(Texts(form->Features[0]), FeatureTexts(TSample::DotAt10));
  EXPECT_EQ(Lines(form->Memo2), Listing("faces/a.bmp", TSample::DotAt10));
  ASSERT_EQ(Boxes().size(), 1u);
  // A missing relative picture is reported with its path resolved under the data file's folder.
  EXPECT_EQ(Boxes()[0].Text, "Cannot open file " + (dir / "data/faces/missing.bmp") + ".");
}

TEST_F(Form1Test, BeforeAnyDataFileRelativePathsAreReadFromTheCurrentDirectory) {
  char saved[PATH_MAX];
  // The working directory is saved so the chdir below can be undone.
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  std::filesystem::create_directories(dir.Path() / "cwd");
  WritePicture(dir / "cwd/a.bmp", TSample::DotAt01);
  ASSERT_EQ(::chdir((dir / "cwd").c_str()), 0);
  form->Memo3.Lines.SetText("a.bmp,A\r\nnone.bmp,N\r\n");
  Train();
  // The directory is restored before any EXPECT or ASSERT that might fail, so no early return
  // leaves later tests in the scratch folder.
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(Texts(form->Features[0]), FeatureTexts(TSample::DotAt01));
  ASSERT_EQ(Boxes().size(), 1u);
  // With no data file loaded, the message names the bare relative path, matching resolution with
  // an empty folder.
  EXPECT_EQ(Boxes()[0].Text, "Cannot open file none.bmp.");
}

TEST_F(Form1Test, AFailedDataFileLoadKeepsTheEarlierFolder) {
  std::filesystem::create_directories(dir.Path() / "data");
  WritePicture(dir / "data/a.bmp", TSample::DotAt10);
  LoadDataFile(dir / "data/list.txt", {"a.bmp,A"});
  dialogs.Answers = {dir / "nowhere/list.txt"};
  // The dialog answers a file that does not exist, so the load fails with a box and must not
  // change the folder used for pictures.
  Click(form->Button5);
  ASSERT_EQ(Boxes().size(), 1u);
  Train();
  // No second box means a.bmp was still found under the first data file's folder.
  ASSERT_EQ(Boxes().size(), 1u) << Boxes().back().Text;
  EXPECT_EQ(Texts(form->Features[0]), FeatureTexts(TSample::DotAt10));
}

TEST_F(Form1Test, ASecondDataFileMovesRelativePathsToItsFolder) {
  for (const char* folder : {"first", "second"}) std::filesystem::create_directories(dir.Path() / folder / "faces");
  WritePicture(dir / "first/faces/a.bmp", TSample::DotAt10);
  WritePicture(dir / "second/faces/a.bmp", TSample::DotAt01);
  WritePicture(dir / "first/only-first.bmp", TSample::Grey);
  LoadDataFile(dir / "first/list.txt", {"faces/a.bmp,A"});
  Train();
  ASSERT_EQ(Texts(form->Features[0]), FeatureTexts(TSample::DotAt10));

  LoadDataFile(dir / "second/list.txt", {"faces/a.bmp,A", "only-first.bmp,F"});
  // The second load moves resolution to its own folder, so faces/a.bmp now reads the other
  // picture. only-first.bmp is no longer found under the first folder.
  Train();
  EXPECT_EQ(Texts(form->Features[0]), FeatureTexts(TSample::DotAt01));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Cannot open file " + (dir / "second/only-first.bmp") + ".");
}

TEST_F(Form1Test, AbsolutePathsAreReadAsTheyAre) {
  std::filesystem::create_directories(dir.Path() / "data");
  WritePicture(dir / "abs.bmp", TSample::DotAt01);
  // The line holds the absolute path of a picture outside the data folder, which must be read
  // without joining.
  LoadDataFile(dir / "data/list.txt", {dir / "abs.bmp" + ",Abs"});
  Train();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  EXPECT_EQ(Texts(form->Features[0]), FeatureTexts(TSample::DotAt01));
}

}  // namespace
}  // namespace form1_test
