#pragma once
// The main window's description, as a form designer would keep it: the window
// itself, then every component in tab order with its frame, position, size and
// caption (or, for a text pane, its first line). Positions and sizes are
// pixels at the design resolution of 120 pixels per inch, relative to the frame.
// TForm1's constructor builds the window and its components from this table
// and nothing else; the open-picture dialog's entries follow rt::kPictureKinds.
#include <cstdint>
#include <optional>

#include "runtime/components/Components.h"
#include "runtime/components/Dialogs.h"
#include "runtime/text/Texts.h"

namespace app {

struct TWindowLayout {
  std::int32_t Left, Top, Width, Height;
  rt::TextId Caption;
  const char* FontName;
  std::int32_t FontHeight;  // character height in design pixels
};

struct TComponentLayout {
  const char* Name;
  rt::TControlKind Kind;
  const char* Parent;  // null: the window
  std::int32_t Left, Top, Width, Height;
  std::optional<rt::TextId> Text;  // caption, or a text pane's first line
};

// The table's own namespace keeps the enumerators it spells out short here
// without spilling them into the rest of the program.
namespace layout {

using enum rt::TControlKind;
using enum rt::TextId;

inline constexpr TWindowLayout kForm1Window = {87, 33, 849, 655, FormCaption, "MS Sans Serif", 14};

// clang-format off
inline constexpr TComponentLayout kForm1Layout[] = {
//  Name           Kind        Inside        Left  Top  Width Height Caption or content
  {"Button1",     Button,     nullptr,      263,  464, 112,   32,   Button1Caption},
  {"Button3",     Button,     nullptr,      599,  462,  82,   35,   Button3Caption},
  {"GroupBox1",   GroupBox,   nullptr,        9,   10, 140,  149,   GroupBox1Caption},
  {"Image1",      Image,      "GroupBox1",   36,   43,  64,   67,   std::nullopt},
  {"Button4",     Button,     nullptr,      388,  464,  76,   34,   Button4Caption},
  {"Memo1",       Memo,       nullptr,       18,  502, 791,  100,   ProgramInfo},
  {"RadioGroup1", RadioGroup, nullptr,        9,  167, 140,  110,   RadioGroup1Caption},
  {"Button5",     Button,     nullptr,       16,  464, 123,   33,   Button5Caption},
  {"Button2",     Button,     nullptr,      154,  464,  96,   33,   Button2Caption},
  {"GroupBox2",   GroupBox,   nullptr,      158,   10, 286,  434,   GroupBox2Caption},
  {"Memo2",       Memo,       "GroupBox2",   10,   22, 267,  393,   std::nullopt},
  {"GroupBox3",   GroupBox,   nullptr,      453,   10, 198,  434,   GroupBox3Caption},
  {"Memo3",       Memo,       "GroupBox3",   10,   17, 168,  398,   std::nullopt},
  {"Button6",     Button,     nullptr,      492,  463,  80,   34,   Button6Caption},
  {"Memo4",       Memo,       nullptr,      660,   20, 149,  424,   std::nullopt},
  {"Button7",     Button,     nullptr,      709,  463,  92,   31,   Button7Caption},
};
// clang-format on

// RadioGroup1's items and the one selected at start.
inline constexpr rt::TextId kRadioGroup1Items[] = {ModeFeatureExtract, ModeAnalysis};
inline constexpr std::int32_t kRadioGroup1ItemIndex = 0;

// OpenPictureDialog1's filter: the "All" entry with every picture kind's
// pattern, then one entry per kind (rt::kPictureKinds); each description is
// shown followed by its patterns in parentheses, the "All" entry selected.
inline constexpr rt::TextId kPictureFilterAll = FilterAll;
inline constexpr std::int32_t kPictureFilterIndex = 1;

// OpenDialog1 and SaveDialog1.
inline constexpr rt::TextId kDataFileFilter = DataFileFilter;
inline constexpr rt::TextId kReportFilter = ReportFilter;
inline constexpr rt::TextId kReportDefaultExt = ReportExtension;

}  // namespace layout
}  // namespace app
