#pragma once
// Driving the main window without a display: a scripted dialog host, an error
// box that records what it shows, 24-bit BMP pictures written on the spot, and
// a fixture that wires them into the application object and puts them back.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "pictures/Canvas.h"
#include "pictures/Graphic.h"
#include "runtime/components/Application.h"
#include "tests/ScriptedHosts.h"
#include "tests/TestSupport.h"

namespace form1_test {

using testing_support::TCapturedMessages;
using testing_support::TErrorBox;
using testing_support::TScriptedDialogs;

// A pixel of a picture as 0x00BBGGRR.
using TPixels = std::function<pictures::TColor(std::int32_t x, std::int32_t y)>;

// A 24-bit bottom-up BMP without compression, rows padded to 4 bytes.
std::string BmpBytes(std::int32_t width, std::int32_t height, const TPixels& pixels);
void WriteBmp(const std::string& path, std::int32_t width, std::int32_t height, const TPixels& pixels);

// Pictures whose features are known from the engine's own behaviour: a
// uniform picture of any grey above 0 settles on all ones; an all-black one
// keeps the start vector 1/sqrt(k + 1); a black one with one white pixel at
// (1, 0) gives the unit vector at index 1, at (0, 1) the one at index 0; a
// white diagonal gives the start vector again.
enum class TSample { Grey, Red, Black, DotAt10, DotAt01, Diagonal };
// Only the top-left 30 x 30 pixels are sampled: `variant` changes what lies
// outside them, so two files of one kind differ yet have the same features.
void WritePicture(const std::string& path, TSample kind, std::int32_t width = 32, std::int32_t height = 32,
                  int variant = 0);
// The 20 feature texts of each kind.
std::vector<std::string> FeatureTexts(TSample kind);

// The bytes a pane holds for these lines: each one ended by CR LF.
std::string PaneText(const std::vector<std::string>& lines);
std::vector<std::string> Lines(const rt::TMemo& memo);

// Everything of the window a handler may change, to compare before and after.
struct TFormState {
  std::string Memo1, Memo2, Memo3, Memo4;
  std::string LastFileName;
  std::vector<app::FeatureVector> Features;
  std::vector<std::string> Labels, Paths;
  app::FeatureVector ProbeRow;
  const pictures::TGraphic* Picture;
  bool Button2Enabled, Button4Enabled;
  std::int32_t ItemIndex;
  bool operator==(const TFormState&) const = default;
};
TFormState StateOf(const TForm1& form);

// The title the error box shows, from the program file's name.
inline constexpr const char* kProgramFile = "/usr/local/bin/FaceID";
inline constexpr const char* kTitle = "Faceid";

// A created window (FormCreate has run) with the hosts in place; every tick
// reading takes the next value of Ticks.
class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A click as the face forwards it.
  static void Click(rt::TButton& button) { button.OnClick(); }
  void SelectMode(std::int32_t item) { form->RadioGroup1.SetItemIndex(item); }

  // Writes the data file and loads it with Button5.
  void LoadDataFile(const std::string& path, const std::vector<std::string>& lines);
  // Writes the data file into the scratch folder and loads it.
  void LoadData(const std::vector<std::string>& lines) { LoadDataFile(dir / "data.txt", lines); }
  void Train() { Click(form->Button2); }
  // Opens the picture with Button1, switches to identification and identifies.
  void Identify(const std::string& picture);

  std::vector<TErrorBox>& Boxes() { return messages.Boxes; }

  testing_support::ScratchDir dir;
  TScriptedDialogs dialogs;
  TCapturedMessages messages;
  std::deque<std::uint32_t> ticks;
  std::unique_ptr<TForm1> form;

 private:
  std::string savedTitle_;
};

// The status log right after FormCreate.
std::vector<std::string> InitialLog();
// A built-in text, written here in UTF-8, in the current code page.
std::string Encoded(const char* utf8);

}  // namespace form1_test
