#pragma once
// The application object: runs every handler, and turns a failure into the
// error box through the message host.
#include <exception>
#include <functional>
#include <string>

#include "runtime/components/Dialogs.h"

namespace rt {

class TMessageHost {
 public:
  // A modal box with the critical icon and one OK button.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;

 protected:
  ~TMessageHost() = default;
};

class TApplication {
 public:
  // Settles the code page and the title from the program file's name.
  void Initialize(const std::string& programFile);

  std::string Title;
  TMessageHost* Messages = nullptr;
  TDialogHost* Dialogs = nullptr;

  // Runs a handler to completion; an exception it raises is shown in the
  // error box and ends only that handler.
  void Run(const std::function<void()>& handler) noexcept;
  // Shows an exception: its message by the error box's rule, or an empty
  // message for an exception that carries none.
  void ShowException(const std::exception_ptr& error) noexcept;
};

TApplication& Application();

}  // namespace rt
