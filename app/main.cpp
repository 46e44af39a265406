// The entry point: the application object, the main window and the message
// loop. A failure that escapes a handler's own error box (initialisation,
// creating the window, the loop itself) is shown in the same box, and the
// program then ends as it would have.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>

#include "app/Form1.h"
#include "qt/Display.h"
#include "qt/Form1Drops.h"
#include "qt/FormWindow.h"
#include "qt/Hosts.h"
#include "qt/ProgramIcon.h"
#include "runtime/components/Application.h"

int main(int argc, char** argv) {
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "faceid";
  if (!qtface::HaveDisplay()) {
    std::fputs(qtface::NoDisplayMessage(program).c_str(), stderr);
    return 1;
  }
  QApplication toolkit(argc, argv);
  // Desktops match the window to its menu entry, faceid.desktop, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("faceid"));
  qtface::TQtHosts hosts;
  try {
    rt::Application().Initialize(program);
    TForm1 form;
    qtface::TFormWindow window(form);
    qtface::InstallProgramIcon(window);
    hosts.SetOwner(&window);
    qtface::ConnectDrops(window, form);
    window.RunCreate();
    window.show();
    QApplication::exec();
  } catch (...) {
    rt::Application().ShowException(std::current_exception());
  }
  return 0;
}
