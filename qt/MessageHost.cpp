#include "qt/MessageHost.h"

#include <QMessageBox>

#include "qt/QtText.h"

namespace qtface {

void TQtMessageHost::ShowErrorBox(const std::string& caption, const std::string& text) {
  QWidget* owner = owner_ && owner_->isVisible() ? owner_.data() : nullptr;
  QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok, owner);
  // exec() makes the box application-modal: the window takes no input until it is closed.
  box.setWindowModality(Qt::ApplicationModal);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace qtface
