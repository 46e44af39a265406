#pragma once
// The Qt message and dialog hosts, installed in the application object for
// as long as this object lives.
#include <QWidget>

#include "qt/DialogHost.h"
#include "qt/MessageHost.h"

namespace qtface {

class TQtHosts {
 public:
  TQtHosts();
  TQtHosts(const TQtHosts&) = delete;
  TQtHosts& operator=(const TQtHosts&) = delete;
  ~TQtHosts();

  // The window the boxes and dialogs belong to.
  void SetOwner(QWidget* owner);

  TQtMessageHost Messages;
  TQtDialogHost Dialogs;
};

}  // namespace qtface
