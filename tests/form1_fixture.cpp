/*
 * Supplies the inputs and harness for the main-window tests: BMP pictures built from a pixel
 * callback, the feature texts expected for each sample kind, pane text joined with CR LF, and
 * snapshots of the window's changeable state. SetUp fixes '.' as the decimal separator and saves
 * the application's title. It then installs the scripted dialog and message hosts and only after
 * that creates the form and runs OnCreate. TearDown destroys the form before detaching the hosts
 * and restoring the title. Helpers such as LoadDataFile and Identify queue a path in the dialog
 * answers before the click whose handler asks for a file. Tick readings are popped from the ticks
 * deque, or are 1000 when it is empty.
 */
#include "tests/form1_fixture.h"

#include "runtime/components/ErrorBox.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/NumberText.h"
#include "runtime/text/Texts.h"
#include "tests/BmpBuilder.h"

namespace form1_test {
namespace {

// Both colours are in the 0x00BBGGRR layout of TPixels.
constexpr pictures::TColor kWhite = 0x00FFFFFF;
constexpr pictures::TColor kBlack = 0x00000000;

}  // namespace

std::string BmpBytes(std::int32_t width, std::int32_t height, const TPixels& pixels) {
  return testing_support::Bmp24(width, height, pixels);
}

void WriteBmp(const std::string& path, std::int32_t width, std::int32_t height, const TPixels& pixels) {
  testing_support::WriteFile(path, BmpBytes(width, height, pixels));
}

void WritePicture(const std::string& path, TSample kind, std::int32_t width, std::int32_t height, int variant) {
  // Gives the colour outside the sampled square for a non-zero variant, in wrapping unsigned
  // arithmetic. For example, variant 1 at (31, 2) gives 0x00102030 * 2 + 62.
  const auto outside = [variant](std::int32_t x, std::int32_t y) {
    return static_cast<pictures::TColor>(0x00102030u * static_cast<pictures::TColor>(variant + 1) +
                                         static_cast<pictures::TColor>(x * y));
  };
  WriteBmp(path, width, height, [&](std::int32_t x, std::int32_t y) -> pictures::TColor {
    // Only the top-left 30 x 30 square decides the features. With variant 0 everything outside it
    // is white, so two pictures of one kind and size are identical; other variants make the files
    // differ while the features stay the same.
    if (x >= 30 || y >= 30) return variant == 0 ? kWhite : outside(x, y);
    switch (kind) {
      case TSample::Grey:
        return 0x00808080;
      case TSample::Red:
        return 0x000000FF;
      case TSample::Black:
        return kBlack;
      // A single white pixel at x = 1, y = 0 on black; DotAt01 below mirrors it at x = 0, y = 1.
      case TSample::DotAt10:
        return x == 1 && y == 0 ? kWhite : kBlack;
      case TSample::DotAt01:
        return x == 0 && y == 1 ? kWhite : kBlack;
      case TSample::Diagonal:
        return x == y ? kWhite : kBlack;
    }
    // Reached only for a value outside the enumerators; it paints black.
    return kBlack;
  });
}

std::vector<std::string> FeatureTexts(TSample kind) {
  // The doubles nearest 1/sqrt(n), n = 1 to 20, to 15 digits.
  static const std::vector<std::string> kStart = {
      "1",                 "0.707106781186548", "0.577350269189626", "0.5",
      "0.447213595499958", "0.408248290463863", "0.377964473009227", "0.353553390593274",
      "0.333333333333333", "0.316227766016838", "0.301511344577764", "0.288675134594813",
      "0.277350098112615", "0.267261241912424", "0.258198889747161", "0.25",
      "0.242535625036333", "0.235702260395516", "0.229415733870562", "0.223606797749979"};
  // The unit-vector kinds start from 20 zeros and set one entry. DotAt10 sets index 1, the second
  // text, and DotAt01 sets index 0.
  std::vector<std::string> texts(20, "0");
  switch (kind) {
    case TSample::Grey:
    case TSample::Red:
      // A uniform colour settles on all ones, so Grey and Red give the same 20 texts.
      return std::vector<std::string>(20, "1");
    case TSample::Black:
    case TSample::Diagonal:
      // Black and Diagonal both keep the start vector, so they share the same static list.
      return kStart;
    case TSample::DotAt10:
      texts[1] = "1";
      return texts;
    case TSample::DotAt01:
      texts[0] = "1";
      return texts;
  }
  return texts;
}

std::string PaneText(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, gets CR LF. An empty list therefore gives an empty string, and
  // a single empty line gives just "\r\n".
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> Lines(const rt::TMemo& memo) {
  std::vector<std::string> lines;
  // Copies the memo's lines by index, from 0 to Count() - 1.
  for (std::int32_t i = 0; i < memo.Lines.Count(); ++i) lines.push_back(memo.Lines[i]);
  return lines;
}

TFormState StateOf(const TForm1& form) {
  // Aggregate initialisation fills the fields in TFormState's declaration order, so this list must
  // follow it. The picture is kept as a pointer, so equal states mean the same graphic object, not
  // merely equal pixels.
  return {form.Memo1.Lines.Text(),
          form.Memo2.Lines.Text(),
          form.Memo3.Lines.Text(),
          form.Memo4.Lines.Text(),
          form.LastFileName,
          form.Features,
          form.Labels,
          form.Paths,
          form.ProbeRow,
          form.Image1.Picture.Graphic(),
          form.Button2.Enabled(),
          form.Button4.Enabled(),
          form.RadioGroup1.ItemIndex()};
}

std::string Encoded(const char* utf8) {
  // If a literal cannot be expressed in the current code page, the test fails with that literal in
  // the message and gets an empty string back.
  std::optional<std::string> text = rt::EncodeUtf8As(utf8, rt::CodePage());
  EXPECT_TRUE(text.has_value()) << utf8;
  return text.value_or(std::string());
}

// The two lines OnCreate leaves in Memo1.
std::vector<std::string> InitialLog() { return {Encoded("程式資訊"), Encoded("尚未載入檔案")}; }

void Form1Test::SetUp() {
  // Makes formatted numbers use '.', as the expected feature texts such as "0.5" do.
  rt::SetDecimalSeparator('.');
  rt::TApplication& application = rt::Application();
  // Application() is shared by every test, so the title is saved here and put back in TearDown.
  savedTitle_ = application.Title;
  application.Title = rt::ApplicationTitle(kProgramFile);
  // The hosts are fixture members that outlive the form; TearDown resets the form before clearing
  // these pointers.
  application.Dialogs = &dialogs;
  application.Messages = &messages;
  form = std::make_unique<TForm1>();
  // The face sets the box's size on the screen; at 96 pixels per inch the
  // design size 64 x 67 becomes 51 x 54.
  form->Image1.ScreenWidth = 51;
  form->Image1.ScreenHeight = 54;
  // Each reading pops the front of ticks. For example, ticks {100, 101} give a start of 100 and an
  // end of 101, and any further readings give 1000.
  form->TickSource = [this] {
    if (ticks.empty()) return std::uint32_t{1000};
    std::uint32_t t = ticks.front();
    ticks.pop_front();
    return t;
  };
  // Runs last, after the screen size and tick source are in place, so each test body begins from
  // the state InitialLog describes.
  form->OnCreate();
}

void Form1Test::TearDown() {
  // The form goes first, while the hosts are still attached.
  form.reset();
  rt::TApplication& application = rt::Application();
  application.Dialogs = nullptr;
  application.Messages = nullptr;
  application.Title = savedTitle_;
  // A leftover answer means a click that was expected to open a dialog never did.
  EXPECT_TRUE(dialogs.Answers.empty()) << "the test queued dialog answers nobody asked for";
}

void Form1Test::LoadDataFile(const std::string& path, const std::vector<std::string>& lines) {
  // The path is queued as the answer to Button5's file dialog before the click that opens it.
  testing_support::WriteFile(path, PaneText(lines));
  dialogs.Answers.push_back(path);
  Click(form->Button5);
}

void Form1Test::Identify(const std::string& picture) {
  // The picture path answers Button1's dialog. Mode 1 then enables Button4, which identifies.
  dialogs.Answers.push_back(picture);
  Click(form->Button1);
  SelectMode(1);
  Click(form->Button4);
}

}  // namespace form1_test
