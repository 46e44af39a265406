#pragma once
// Files dropped on the main window load as the buttons load them: a data
// file as Button5 does, a picture as Button1 does, without their dialogs.
#include "app/Form1.h"
#include "qt/FormWindow.h"

namespace qtface {

void ConnectDrops(TFormWindow& window, TForm1& form);

}  // namespace qtface
