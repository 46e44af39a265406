// The main window itself: its layout, its state after creation, the mode
// switch, opening one picture, the dialogs, clearing and leaving.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>

#include "app/Form1.h"
#include "pictures/Bitmap.h"
#include "pictures/Icon.h"
#include "tests/form1_fixture.h"

namespace form1_test {
namespace {

using testing_support::WriteFile;

// One expected component: a null Parent means the control must have no Parent, otherwise its
// Parent must be the component found under that name; Bounds are compared field by field as Left,
// Top, Width and Height.
struct TExpectedComponent {
  const char* Name;
  rt::TControlKind Kind;
  const char* Parent;
  rt::TBounds Bounds;
  const char* Caption;  // UTF-8; a pane's lines are checked apart
};

// The window's components in tab order, as the program's layout fixes them.
const TExpectedComponent kExpectedLayout[] = {
    {"Button1", rt::TControlKind::Button, nullptr, {263, 464, 112, 32}, "開啟單一圖檔案"},
    {"Button3", rt::TControlKind::Button, nullptr, {599, 462, 82, 35}, "離開"},
    {"GroupBox1", rt::TControlKind::GroupBox, nullptr, {9, 10, 140, 149}, "圖片"},
    {"Image1", rt::TControlKind::Image, "GroupBox1", {36, 43, 64, 67}, ""},
    {"Button4", rt::TControlKind::Button, nullptr, {388, 464, 76, 34}, "鑑別"},
    {"Memo1", rt::TControlKind::Memo, nullptr, {18, 502, 791, 100}, ""},
    {"RadioGroup1", rt::TControlKind::RadioGroup, nullptr, {9, 167, 140, 110}, "分析"},
    {"Button5", rt::TControlKind::Button, nullptr, {16, 464, 123, 33}, "載入資料檔"},
    {"Button2", rt::TControlKind::Button, nullptr, {154, 464, 96, 33}, "執行Tranning"},
    {"GroupBox2", rt::TControlKind::GroupBox, nullptr, {158, 10, 286, 434}, "分析資料"},
    {"Memo2", rt::TControlKind::Memo, "GroupBox2", {10, 22, 267, 393}, ""},
    {"GroupBox3", rt::TControlKind::GroupBox, nullptr, {453, 10, 198, 434}, "資料檔"},
    {"Memo3", rt::TControlKind::Memo, "GroupBox3", {10, 17, 168, 398}, ""},
    {"Button6", rt::TControlKind::Button, nullptr, {492, 463, 80, 34}, "清除"},
    {"Memo4", rt::TControlKind::Memo, nullptr, {660, 20, 149, 424}, ""},
    {"Button7", rt::TControlKind::Button, nullptr, {709, 463, 92, 31}, "Save Html"},
};

// Walks Components() and kExpectedLayout side by side by index, so the table's order is the tab
// order being checked; a reordering fails at the first index whose name differs.
TEST_F(Form1Test, WindowAndComponentsFollowTheLayoutInTabOrder) {
  EXPECT_EQ(form->Caption, Encoded("圖形識別作業五    作者:Quelmora"));
  EXPECT_EQ(form->Bounds.Left, 87);
  EXPECT_EQ(form->Bounds.Top, 33);
  EXPECT_EQ(form->Bounds.Width, 849);
  EXPECT_EQ(form->Bounds.Height, 655);

  const std::vector<rt::TControl*>& components = form->Components();
  // ASSERT rather than EXPECT, so the loop below never indexes past the shorter of the two lists.
  ASSERT_EQ(components.size(), std::size(kExpectedLayout));
  for (std::size_t i = 0; i < components.size(); ++i) {
    const TExpectedComponent& want = kExpectedLayout[i];
    const rt::TControl& got = *components[i];
    // Tags every failure inside this iteration with the expected component's name.
    SCOPED_TRACE(want.Name);
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.Kind, want.Kind);
    // FindComponent must hand back this very object, not an equal one, so lookup by name and the
    // component list agree.
    EXPECT_EQ(form->FindComponent(want.Name), &got);
    if (want.Parent == nullptr)
      EXPECT_EQ(got.Parent, nullptr);
    else
      EXPECT_EQ(got.Parent, form->FindComponent(want.Parent));
    EXPECT_EQ(got.Bounds.Left, want.Bounds.Left);
    EXPECT_EQ(got.Bounds.Top, want.Bounds.Top);
    EXPECT_EQ(got.Bounds.Width, want.Bounds.Width);
    EXPECT_EQ(got.Bounds.Height, want.Bounds.Height);
    // The table holds UTF-8 captions; they pass through Encoded before the comparison, the same as
    // the window caption above.
    EXPECT_EQ(got.Caption, Encoded(want.Caption));
  }
  // Every component is the member of its name.
  EXPECT_EQ(components[0], &form->Button1);
  // These indices follow kExpectedLayout: 3 is Image1, 5 Memo1, 10 Memo2, 12 Memo3, 14 Memo4 and
  // 15 Button7, which ties each list entry to the typed member of the same name.
  EXPECT_EQ(components[3], &form->Image1);
  EXPECT_EQ(components[5], &form->Memo1);
  EXPECT_EQ(components[6], &form->RadioGroup1);
  EXPECT_EQ(components[10], &form->Memo2);
  EXPECT_EQ(components[12], &form->Memo3);
  EXPECT_EQ(components[14], &form->Memo4);
  EXPECT_EQ(components[15], &form->Button7);
}

// After the fixture's creation the window is in training mode: RadioGroup1 sits at item 0, so
// Button2 is enabled and Button4 is not, Memo1 holds exactly the initial log, and no picture, data
// or error box exists yet.
TEST_F(Form1Test, CreationStartsInTrainingModeWithTheTwoLogLines) {
  EXPECT_EQ(Lines(form->Memo1), InitialLog());
  // The log is checked both as a list of lines and as the pane's joined text, so stray or missing
  // line breaks also show.
  EXPECT_EQ(form->Memo1.Lines.Text(), PaneText(InitialLog()));
  EXPECT_EQ(form->Memo2.Lines.Text(), "");
  EXPECT_EQ(form->Memo3.Lines.Text(), "");
  EXPECT_EQ(form->Memo4.Lines.Text(), "");
  EXPECT_TRUE(form->Button2.Enabled());
  EXPECT_FALSE(form->Button4.Enabled());
  // These five buttons do not depend on the mode.
  for (rt::TButton* always : {&form->Button1, &form->Button3, &form->Button5, &form->Button6, &form->Button7})
    EXPECT_TRUE(always->Enabled()) << always->Name;
  EXPECT_EQ(form->RadioGroup1.Items, (std::vector<std::string>{"Feature Extract", "Analysis"}));
  EXPECT_EQ(form->RadioGroup1.ItemIndex(), 0);
  // Creation must have built the Engine; the test without the fixture below shows that
  // construction alone does not build it.
  EXPECT_NE(form->Engine, nullptr);
  EXPECT_EQ(form->Image1.Picture.Graphic(), nullptr);
  EXPECT_EQ(form->LastFileName, "");
  EXPECT_TRUE(form->Features.empty());
  EXPECT_TRUE(form->Labels.empty());
  EXPECT_TRUE(form->Paths.empty());
  // A value-initialised FeatureVector, so every feature of the probe row must still be 0.
  EXPECT_EQ(form->ProbeRow, app::FeatureVector{});
  EXPECT_TRUE(Boxes().empty());
}

// Constructs a window without calling OnCreate: the log then holds one line and Engine is still
// null, so the second log line and the Engine both come from OnCreate.
TEST(Form1Construction, BeforeCreationTheLogHoldsOnlyItsFirstLineAndNoEngineExists) {
  TForm1 window;
  EXPECT_EQ(Lines(window.Memo1), std::vector<std::string>{Encoded("程式資訊")});
  EXPECT_EQ(window.Engine, nullptr);
}

// Four clicks use up the four Answers in order: two picture opens, then a cancelled data dialog
// and a cancelled save. Even a cancelled dialog leaves its request behind.
TEST_F(Form1Test, DialogsCarryTheirFiltersAndOfferTheLastChoiceAgain) {
  const std::string first = dir / "first.bmp";
  const std::string second = dir / "second.bmp";
  WritePicture(first, TSample::Grey);
  WritePicture(second, TSample::Red);
  dialogs.Answers = {first, second, std::nullopt, std::nullopt};
  Click(form->Button1);
  Click(form->Button1);
  Click(form->Button5);
  Click(form->Button7);

  ASSERT_EQ(dialogs.Requests.size(), 4u);
  const rt::TDialogRequest& picture = dialogs.Requests[0];
  EXPECT_EQ(picture.Kind, rt::TDialogKind::OpenPicture);
  EXPECT_EQ(picture.Filter,
            "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
            "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  // FilterIndex 1 selects the first pair of the filter, the "All" entry.
  EXPECT_EQ(picture.FilterIndex, 1);
  // The first picture dialog has no earlier choice to offer.
  EXPECT_EQ(picture.FileName, "");
  // The second picture dialog offers the file chosen first, together with that file's folder.
  EXPECT_EQ(dialogs.Requests[1].FileName, first);
  EXPECT_EQ(dialogs.Requests[1].InitialDir, dir.Path().string());

  const rt::TDialogRequest& data = dialogs.Requests[2];
  EXPECT_EQ(data.Kind, rt::TDialogKind::OpenFile);
  EXPECT_EQ(data.Filter, "*.txt|*.txt");
  EXPECT_EQ(data.FilterIndex, 1);
  // Only the save dialog sets a default extension.
  EXPECT_EQ(data.DefaultExt, "");

  const rt::TDialogRequest& save = dialogs.Requests[3];
  EXPECT_EQ(save.Kind, rt::TDialogKind::SaveFile);
  EXPECT_EQ(save.Filter, "htm|*.htm");
  EXPECT_EQ(save.DefaultExt, "htm");
}

// A report's picture paths are relative to the data file's folder: the first
// save is offered there, and after that where the last save went.
TEST_F(Form1Test, TheFirstReportIsOfferedBesideTheDataFileThenWhereTheLastWent) {
  // Three separate folders, so that each InitialDir below can come from only one source.
  std::filesystem::create_directories(dir.Path() / "set");
  std::filesystem::create_directories(dir.Path() / "out");
  std::filesystem::create_directories(dir.Path() / "other");
  const std::string data = dir / "set/train.txt";
  const std::string other = dir / "other/train.txt";
  WriteFile(data, "p.bmp,P\r\n");
  WriteFile(other, "p.bmp,P\r\n");
  const std::string report = dir / "out/report.htm";
  // Six answers for six clicks, where nullopt cancels. Requests 0, 2 and 4 are cancelled or point
  // elsewhere; request 3 saves the report into out/, and request 5 is the save that follows it.
  dialogs.Answers = {std::nullopt, data, std::nullopt, report, other, std::nullopt};
  Click(form->Button7);  // no data file yet: the current directory
  Click(form->Button5);
  Click(form->Button7);  // cancelled: still beside the data file next time
  Click(form->Button7);
  Click(form->Button5);  // a later data file does not move it any more
  Click(form->Button7);
  // The message after the assertion is evaluated only when the assertion fails, so Boxes()[0] is
  // read only when a box exists.
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;

  ASSERT_EQ(dialogs.Requests.size(), 6u);
  // getcwd fills a PATH_MAX buffer; comparing it with a std::string InitialDir compares the text.
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // Before any data file is loaded, the save dialog starts in the process's working folder.
  EXPECT_EQ(dialogs.Requests[0].InitialDir, cwd);
  // The save cancelled after the data load is offered in set/ and proposes no file name.
  EXPECT_EQ(dialogs.Requests[2].InitialDir, (dir.Path() / "set").string());
  EXPECT_EQ(dialogs.Requests[2].FileName, "");
  EXPECT_EQ(dialogs.Requests[3].InitialDir, (dir.Path() / "set").string());
  // Once a report has been saved, the next save opens in that report's folder and proposes its
  // full name, although another data file has been loaded from other/ in between.
  EXPECT_EQ(dialogs.Requests[5].InitialDir, (dir.Path() / "out").string());
  EXPECT_EQ(dialogs.Requests[5].FileName, report);
  // The data dialog keeps its own folder.
  EXPECT_EQ(dialogs.Requests[4].InitialDir, (dir.Path() / "set").string());
}

// The picture is 41 by 37, so the check below can tell width from height. Opening it adds exactly
// one line to the log.
TEST_F(Form1Test, OpeningAPictureShowsItAndLogsOnce) {
  const std::string picture = dir / "probe.bmp";
  WritePicture(picture, TSample::DotAt10, 41, 37);
  dialogs.Answers = {picture};
  Click(form->Button1);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  EXPECT_EQ(form->LastFileName, picture);
  // A .bmp file must end up as a bitmap graphic, not merely as some graphic.
  ASSERT_NE(form->Image1.Picture.Bitmap(), nullptr);
  EXPECT_EQ(form->Image1.Picture.Graphic()->Width(), 41);
  EXPECT_EQ(form->Image1.Picture.Graphic()->Height(), 37);
  std::vector<std::string> log = InitialLog();
  log.push_back(Encoded("待處理開檔完成"));
  EXPECT_EQ(Lines(form->Memo1), log);
}

// The same data file and picture reach the fixture's window through the buttons and a second
// window through the direct calls; apart from the picture object, the two states must be equal.
TEST_F(Form1Test, AFileGivenWithoutTheDialogLoadsAsTheButtonsLoadIt) {
  const std::string picture = dir / "p.bmp";
  const std::string data = dir / "list.txt";
  WritePicture(picture, TSample::DotAt10, 35, 33);
  WriteFile(data, "p.bmp,P\r\n");
  dialogs.Answers = {data, picture};
  Click(form->Button5);
  Click(form->Button1);

  TForm1 other;
  // OnCreate gives the second window the same starting log and Engine as the fixture's window.
  other.OnCreate();
  // The direct calls run inside rt::Application().Run; the Boxes() check that follows shows that
  // neither of them raised an error.
  rt::Application().Run([&] { other.LoadDataFile(data); });
  rt::Application().Run([&] { other.OpenPicture(picture); });
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  TFormState dropped = StateOf(other);
  TFormState clicked = StateOf(*form);
  ASSERT_NE(dropped.Picture, nullptr);
  EXPECT_EQ(dropped.Picture->Width(), 35);
  // Two windows always hold two distinct picture objects, so the width is checked first and then
  // the pointer is copied, letting the equality compare everything else.
  dropped.Picture = clicked.Picture;
  EXPECT_EQ(dropped, clicked);
  EXPECT_EQ(other.DataFolder, form->DataFolder);
  // DataFolder is the folder of the data file, here the scratch folder itself.
  EXPECT_EQ(other.DataFolder, dir.Path().string());
}

// A file that cannot be opened or read: the new name is kept, nothing else.
struct TOpenFailure {
  // Used as the test name by the instantiation's name generator, and printed by PrintTo.
  const char* Name;
  const char* File;      // in the scratch folder
  const char* Contents;  // null: no such file
  const char* Message;   // %s: the file's full name
  bool DataFile;         // Button5 rather than Button1
  // When set, Contents is null, so the regular file is not written and the name is free for
  // mkfifo.
  bool Fifo = false;     // a FIFO with no writer stands at the name
};
// Makes gtest print only the case name instead of the struct's bytes.
void PrintTo(const TOpenFailure& c, std::ostream* os) { *os << c.Name; }

class Form1OpenFailure : public Form1Test, public ::testing::WithParamInterface<TOpenFailure> {};

// The failing open must still replace LastFileName, leave every other part of the state as it was,
// and raise exactly one error box.
TEST_P(Form1OpenFailure, KeepsTheNewNameAndChangesNothingElse) {
  const TOpenFailure& c = GetParam();
  // A picture and a data file from before, so that "unchanged" shows.
  const std::string earlier = dir / "earlier.bmp";
  // An earlier picture and a loaded data set make the state non-empty, so any reset by the failing
  // open would show.
  WritePicture(earlier, TSample::Grey);
  dialogs.Answers = {earlier};
  Click(form->Button1);
  LoadData({"x.bmp,X"});
  ASSERT_TRUE(Boxes().empty());

  const std::string file = dir / c.File;
  if (c.Contents != nullptr) WriteFile(file, c.Contents);
  if (c.Fifo) {
    // A blocking open of a FIFO for reading waits for a writer, so if the code under test does so,
    // this test hangs rather than fails.
    ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
  }
  TFormState before = StateOf(*form);
  dialogs.Answers = {file};
  Click(c.DataFile ? form->Button5 : form->Button1);

  TFormState after = StateOf(*form);
  EXPECT_EQ(after.LastFileName, file);
  // LastFileName is the one field allowed to change; copying the old value back lets one equality
  // check cover the rest.
  after.LastFileName = before.LastFileName;
  EXPECT_EQ(after, before);
  std::string message = c.Message;
  // Only the first %s is replaced, by the file's full path; messages without it are used as they
  // stand.
  if (auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, file);
  EXPECT_EQ(Boxes(), (std::vector<TErrorBox>{{kTitle, message}}));
}

// DamagedBitmap uses an upper-case .BMP, so the extension is matched without regard to case and
// the bitmap reader's own error is the one reported. NoExtension reports the extension as just the
// dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, Form1OpenFailure,
    ::testing::Values(
        TOpenFailure{"MissingPicture", "missing.bmp", nullptr, "Cannot open file %s.", false},
        TOpenFailure{"UnknownExtension", "photo.png", "PNG", "Unknown picture file extension (.png)", false},
        TOpenFailure{"NoExtension", "photo", "BM", "Unknown picture file extension (.)", false},
        TOpenFailure{"DamagedBitmap", "damaged.BMP", "BM this is not a bitmap", "Bitmap image is not valid.", false},
        TOpenFailure{"MissingDataFile", "missing.txt", nullptr, "Cannot open file %s.", true},
        // Opening one must not wait for a writer that never comes.
        TOpenFailure{"FifoPicture", "pipe.bmp", nullptr, "Cannot open file %s.", false, true},
        TOpenFailure{"FifoDataFile", "pipe.txt", nullptr, "Cannot open file %s.", true, true}),
    [](const ::testing::TestParamInfo<TOpenFailure>& info) { return std::string(info.param.Name); });

// Loads, trains and identifies first, so the state holds a picture, data, features and a report. A
// cancel that cleared any of these would show.
TEST_F(Form1Test, CancelledDialogsChangeNothingAndLogNothing) {
  const std::string picture = dir / "p.bmp";
  WritePicture(picture, TSample::Grey);
  dialogs.Answers = {picture};
  Click(form->Button1);
  LoadData({"p.bmp,P"});
  Train();
  Identify(picture);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;

  for (rt::TButton* button : {&form->Button1, &form->Button5, &form->Button7}) {
    SCOPED_TRACE(button->Name);
    const TFormState before = StateOf(*form);
    const std::size_t requests = dialogs.Requests.size();
    // One nullopt answer per click: each button asks exactly once and receives a cancel.
    dialogs.Answers = {std::nullopt};
    Click(*button);
    EXPECT_EQ(dialogs.Requests.size(), requests + 1);
    EXPECT_EQ(StateOf(*form), before);
  }
  EXPECT_TRUE(Boxes().empty());
}

// Each step selects a mode and expects a pair of enabled states. Item -1 is expected to give the
// same pair as item 1, and item 0 then restores training mode.
TEST_F(Form1Test, SwitchingTheModeOnlyTogglesTheTwoButtons) {
  LoadData({"a.b,A"});
  Train();
  const TFormState trained = StateOf(*form);
  struct {
    std::int32_t Item;
    bool Button2, Button4;
  } const steps[] = {{1, false, true}, {0, true, false}, {1, false, true}, {-1, false, true}, {0, true, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Item);
    SelectMode(step.Item);
    EXPECT_EQ(form->RadioGroup1.ItemIndex(), step.Item);
    EXPECT_EQ(form->Button2.Enabled(), step.Button2);
    EXPECT_EQ(form->Button4.Enabled(), step.Button4);
    TFormState now = StateOf(*form);
    // The three fields the mode switch may change are copied from the trained state, so the
    // equality proves that nothing else moved.
    now.Button2Enabled = trained.Button2Enabled;
    now.Button4Enabled = trained.Button4Enabled;
    now.ItemIndex = trained.ItemIndex;
    EXPECT_EQ(now, trained);
  }
  for (rt::TButton* always : {&form->Button1, &form->Button3, &form->Button5, &form->Button6, &form->Button7})
    EXPECT_TRUE(always->Enabled()) << always->Name;
}

// Clearing empties Memo1, Memo2 and Memo4, and leaves the data file's text in Memo3 and the
// picture as they were.
TEST_F(Form1Test, ClearingEmptiesTheFeaturesTheLogAndTheReportOnly) {
  const std::string picture = dir / "p.bmp";
  WritePicture(picture, TSample::DotAt01);
  LoadData({"p.bmp,P"});
  Train();
  Identify(picture);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  // Both panes must be non-empty beforehand, otherwise the emptiness checked after the click would
  // prove nothing.
  ASSERT_NE(form->Memo2.Lines.Count(), 0);
  ASSERT_NE(form->Memo4.Lines.Count(), 0);

  TFormState before = StateOf(*form);
  Click(form->Button6);
  TFormState after = StateOf(*form);
  EXPECT_EQ(after.Memo1, "");
  EXPECT_EQ(after.Memo2, "");
  EXPECT_EQ(after.Memo4, "");
  EXPECT_EQ(after.Memo3, before.Memo3);
  EXPECT_EQ(after.Picture, before.Picture);
  // Copying back the three cleared panes lets the equality show that nothing else changed.
  after.Memo1 = before.Memo1;
  after.Memo2 = before.Memo2;
  after.Memo4 = before.Memo4;
  EXPECT_EQ(after, before);

  // No first line comes back: the next log line is the only one.
  Identify(picture);
  // The initial log lines are not restored, so after one more identification the log starts with
  // that identification's line. Memo4 then holds 47 lines, the report block of a single
  // identification.
  EXPECT_EQ(form->Memo1.Lines[0], Encoded("待處理開檔完成"));
  EXPECT_EQ(form->Memo4.Lines.Count(), 47);
}

// Button3 must call OnClose exactly once and leave the window's state untouched.
TEST_F(Form1Test, LeavingClosesTheWindowOnce) {
  int closed = 0;
  form->OnClose = [&] { ++closed; };
  const TFormState before = StateOf(*form);
  Click(form->Button3);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(StateOf(*form), before);
}

// Runs every handler that takes a path (load, train, identify, save the report) and then checks
// that the process's working folder has not moved.
TEST_F(Form1Test, NoHandlerMovesTheCurrentDirectory) {
  char start[PATH_MAX];
  ASSERT_NE(::getcwd(start, sizeof start), nullptr);
  const std::string picture = dir / "p.bmp";
  WritePicture(picture, TSample::Grey);
  LoadData({"p.bmp,P"});
  Train();
  Identify(picture);
  dialogs.Answers = {dir / "report.htm"};
  Click(form->Button7);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].Text;
  char now[PATH_MAX];
  ASSERT_NE(::getcwd(now, sizeof now), nullptr);
  EXPECT_STREQ(now, start);
}

TEST_F(Form1Test, TheErrorBoxIsCaptionedWithTheApplicationTitle) {
  // Puts a 1 by 1 icon straight into Image1. Identifying then has a picture that is not a bitmap,
  // and that raises an error.
  form->Image1.Picture.Assign(std::make_unique<pictures::TIcon>(1, 1, std::vector<std::uint32_t>{0xFF000000u}));
  // Item 1 enables Button4, which training mode keeps disabled.
  SelectMode(1);
  Click(form->Button4);
  ASSERT_EQ(Boxes().size(), 1u);
  // The box's caption is the application title, not anything taken from the window.
  EXPECT_EQ(Boxes()[0].Caption, "Faceid");
  EXPECT_EQ(Boxes()[0].Text, "Can only modify an image if it contains a bitmap.");
}

}  // namespace
}  // namespace form1_test
