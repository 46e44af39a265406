#pragma once
// Toolkit-free models of the window's components. The window's handlers work
// on these; a face (the Qt layer, or a test) draws them and forwards events.
//
// Geometry is in pixels at the design resolution of 120 pixels per inch; the
// face scales it to the screen.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pictures/Canvas.h"
#include "runtime/components/Picture.h"
#include "runtime/text/TextPane.h"

namespace rt {

inline constexpr int DESIGN_PPI = 120;
// The largest scale a face draws the window at, in device pixels a design
// pixel: 960 device pixels an inch, twice the densest setting desktops offer
// (500 % of 96 dpi). What a bitmap keeps of a large picture covers the picture
// box at this scale; drawn larger still, the box shows no more than that.
inline constexpr int MAX_DRAW_SCALE = 8;

enum class TControlKind { Button, GroupBox, Memo, Image, RadioGroup };

struct TBounds {
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// A font as the design names it; a face without the family draws the
// nearest it has.
struct TFont {
  std::string Name;
  std::int32_t Height = 0;  // character height in design pixels
};

class TControl {
 public:
  TControl(TControlKind kind, std::string name) : Kind(kind), Name(std::move(name)) {}
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;

  const TControlKind Kind;
  const std::string Name;
  TControl* Parent = nullptr;  // null: the window itself
  TBounds Bounds;              // relative to the parent, design pixels
  std::string Caption;         // system code page
  // What a screen reader calls a control that no caption or frame names;
  // system code page.
  std::string AccessibleName;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Called after a property a face shows (enabled state, caption, content) changed.
  std::function<void()> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange();
  }

 private:
  bool enabled_ = true;
};

class TButton final : public TControl {
 public:
  explicit TButton(std::string name) : TControl(TControlKind::Button, std::move(name)) {}
  std::function<void()> OnClick;
};

class TGroupBox final : public TControl {
 public:
  explicit TGroupBox(std::string name) : TControl(TControlKind::GroupBox, std::move(name)) {}
};

class TMemo final : public TControl {
 public:
  explicit TMemo(std::string name) : TControl(TControlKind::Memo, std::move(name)) {}
  TTextPane Lines;
};

class TRadioGroup final : public TControl {
 public:
  explicit TRadioGroup(std::string name) : TControl(TControlKind::RadioGroup, std::move(name)) {}
  std::vector<std::string> Items;
  std::int32_t ItemIndex() const { return itemIndex_; }
  // Selecting an item (by the user or in code) runs OnClick, as the platform does.
  void SetItemIndex(std::int32_t index);
  std::function<void()> OnClick;

 private:
  std::int32_t itemIndex_ = -1;
};

class TImage final : public TControl {
 public:
  explicit TImage(std::string name);
  TPicture Picture;

  // The box's size on the screen, in device pixels; the face sets it from the
  // design size and the screen's resolution.
  std::int32_t ScreenWidth = 0, ScreenHeight = 0;

  // The drawing surface of the picture: a bitmap's own canvas. An empty box
  // first gets a white bitmap of its screen size, which it keeps. Any other
  // picture fails with "Can only modify an image if it contains a bitmap".
  const pictures::TCanvas& Canvas();
};

}  // namespace rt
