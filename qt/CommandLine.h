#pragma once
// faceid's own options, read with QCommandLineParser from the arguments that
// QApplication leaves: it has taken Qt's options (-platform, -style, ...)
// by then, so those keep working.
#include <QStringList>
#include <string>

namespace qtface {

enum class TCommandAction {
  Run,      // start the window
  Help,     // print Output to standard output, exit 0
  Version,  // the same
  Wrong,    // print Output to standard error, exit 2
};

struct TCommandLine {
  TCommandAction Action = TCommandAction::Run;
  // The text to print, ending in a line break; empty for Run.
  std::string Output;
};

// The arguments start with the program's name. The texts name the program
// "faceid" and carry the version it was built as.
TCommandLine ReadCommandLine(const QStringList& arguments);

// The exit status of an action that ends the program before its window.
int ExitStatus(TCommandAction action);

}  // namespace qtface
