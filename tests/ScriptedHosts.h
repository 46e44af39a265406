#pragma once
// The application object's hosts as the tests play them: file dialogs
// answered from a queue, and error boxes recorded instead of shown.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/components/Application.h"
#include "runtime/components/Dialogs.h"

namespace testing_support {

// A name confirms, nothing cancels. Every request is kept.
class TScriptedDialogs final : public rt::TDialogHost {
 public:
  std::optional<std::string> RunFileDialog(const rt::TDialogRequest& request) override {
    Requests.push_back(request);
    if (Answers.empty()) {
      if (FailWhenUnexpected) ADD_FAILURE() << "a dialog ran that the test did not expect";
      return std::nullopt;
    }
    std::optional<std::string> answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  std::deque<std::optional<std::string>> Answers;
  std::vector<rt::TDialogRequest> Requests;
  // With no answer left a dialog cancels; a test may also call that a failure.
  bool FailWhenUnexpected = true;
};

struct TErrorBox {
  std::string Caption;
  std::string Text;
  bool operator==(const TErrorBox&) const = default;
};
inline void PrintTo(const TErrorBox& box, std::ostream* os) { *os << "{\"" << box.Caption << "\", \"" << box.Text << "\"}"; }

class TCapturedMessages final : public rt::TMessageHost {
 public:
  void ShowErrorBox(const std::string& caption, const std::string& text) override {
    Boxes.push_back({caption, text});
  }
  std::vector<TErrorBox> Boxes;
};

}  // namespace testing_support
