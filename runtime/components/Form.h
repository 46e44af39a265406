#pragma once
// A window: its caption, its geometry and its components in tab order.
#include <functional>
#include <string>
#include <vector>

#include "runtime/components/Components.h"

namespace rt {

class TForm {
 public:
  TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  virtual ~TForm() = default;

  std::string Caption;  // system code page
  TBounds Bounds;       // on the screen, design pixels
  TFont Font;           // the window's, which its components share
  // The handler run once the window exists (the form's OnCreate).
  std::function<void()> OnCreate;

  // Every component, in the layout's order, which is also the tab order.
  const std::vector<TControl*>& Components() const { return components_; }
  TControl* FindComponent(const std::string& name) const;

  // Asks the face to close the window, which ends the program.
  void Close() {
    if (OnClose) OnClose();
  }
  std::function<void()> OnClose;

 protected:
  void AddComponent(TControl& control) { components_.push_back(&control); }

 private:
  std::vector<TControl*> components_;
};

}  // namespace rt
