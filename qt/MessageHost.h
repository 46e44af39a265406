#pragma once
// The error box: a modal message box with the critical icon and one OK button.
#include <QPointer>
#include <QWidget>

#include "runtime/components/Application.h"

namespace qtface {

class TQtMessageHost final : public rt::TMessageHost {
 public:
  // The box is centred over this window when it is set and shown.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void ShowErrorBox(const std::string& caption, const std::string& text) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace qtface
