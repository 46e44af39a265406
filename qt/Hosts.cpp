/*
 * Installs the two hosts in the application object for this object's lifetime; the destructor
 * removes only those still installed, leaving any other installer's in place.
 */
#include "qt/Hosts.h"

#include "runtime/components/Application.h"

namespace qtface {

TQtHosts::TQtHosts() {
  rt::Application().Messages = &Messages;
  rt::Application().Dialogs = &Dialogs;
}

TQtHosts::~TQtHosts() {
  if (rt::Application().Messages == &Messages) rt::Application().Messages = nullptr;
  if (rt::Application().Dialogs == &Dialogs) rt::Application().Dialogs = nullptr;
}

void TQtHosts::SetOwner(QWidget* owner) {
  Messages.SetOwner(owner);
  Dialogs.SetOwner(owner);
}

}  // namespace qtface
