// The entry point: the options, the application object, the main window and
// the message loop. A failure that escapes a handler's own error box
// (initialisation, creating the window, the loop itself) is shown in the same
// box, and the program then ends as it would have.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/Form1.h"
#include "qt/CommandLine.h"
#include "qt/Display.h"
#include "qt/Form1Drops.h"
#include "qt/FormWindow.h"
#include "qt/Hosts.h"
#include "qt/ProgramIcon.h"
#include "qt/Translations.h"
#include "runtime/components/Application.h"

int main(int argc, char** argv) {
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "faceid";
  // Without a display Qt cannot start; the options (--help, --version, a
  // wrong one) are still read, on the offscreen platform.
  const bool display = qtface::HaveDisplay(argc, argv);
  if (!display) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication toolkit(argc, argv);
  QApplication::setApplicationName(QStringLiteral("faceid"));
  QApplication::setApplicationVersion(QStringLiteral(FACEID_VERSION));

  const qtface::TCommandLine options = qtface::ReadCommandLine(QApplication::arguments());
  if (options.Action != qtface::TCommandAction::Run) {
    std::fputs(options.Output.c_str(), options.Action == qtface::TCommandAction::Wrong ? stderr : stdout);
    return qtface::ExitStatus(options.Action);
  }
  if (!display) {
    std::fputs(qtface::NoDisplayMessage(program).c_str(), stderr);
    return 1;
  }

  const std::unique_ptr<QTranslator> translation = qtface::InstallQtTranslation(QLocale());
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
