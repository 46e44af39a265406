#pragma once
// The program's icon, for every window: the title bar, the task switcher and
// the error box.
#include <QIcon>
#include <QWidget>

namespace qtface {

// The PNGs built into the program, decoded without Qt's image plugins.
QIcon BuiltInIcon();

// Gives the application the built-in icon now, and the theme's once the
// window has drawn its first frame, when the theme has one. Qt reads the
// theme's whole index on its first look-up (hicolor's has thousands of
// lines), which would otherwise hold the window back by a quarter of its start.
void InstallProgramIcon(QWidget& window);

}  // namespace qtface
