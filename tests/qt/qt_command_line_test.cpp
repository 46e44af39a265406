// faceid's command line: its own options read from what Qt leaves, and the
// program itself answering them as GNU programs do, with or without a display.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "qt/CommandLine.h"
#include "qt/Display.h"

namespace qt_test {
namespace {

using qtface::TCommandAction;

const std::string kVersionLine = std::string("faceid ") + FACEID_VERSION + "\n";

struct TOptionCase {
  QStringList Arguments;  // after the program's name
  TCommandAction Action;
  std::string Output;  // exactly, or the help's first line
};

TEST(QtCommandLine, ReadsTheProgramsOwnOptions) {
  const std::string usage = "Usage: faceid [OPTION]...";
  const TOptionCase cases[] = {
      {{}, TCommandAction::Run, ""},
      {{"--help"}, TCommandAction::Help, usage},
      {{"-h"}, TCommandAction::Help, usage},
      {{"-help"}, TCommandAction::Help, usage},
      {{"--version"}, TCommandAction::Version, kVersionLine},
      {{"-v"}, TCommandAction::Version, kVersionLine},
      {{"--version", "--help"}, TCommandAction::Help, usage},
      {{"--bogus"}, TCommandAction::Wrong, "faceid: unknown option '--bogus'\n"},
      {{"-bogus"}, TCommandAction::Wrong, "faceid: unknown option '-bogus'\n"},
      {{"--bogus=1"}, TCommandAction::Wrong, "faceid: unknown option '--bogus'\n"},
      {{"-x", "--help"}, TCommandAction::Wrong, "faceid: unknown option '-x'\n"},
      {{"--help=1"}, TCommandAction::Wrong, "faceid: Unexpected value after '--help'.\n"},
      // It takes no files: they are chosen in the window.
      {{"train.txt"}, TCommandAction::Wrong, "faceid: unexpected argument 'train.txt'\n"},
      {{"--", "-x"}, TCommandAction::Wrong, "faceid: unexpected argument '-x'\n"},
  };
  for (const TOptionCase& c : cases) {
    SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
    const qtface::TCommandLine read = qtface::ReadCommandLine(QStringList{QStringLiteral("faceid")} + c.Arguments);
    EXPECT_EQ(read.Action, c.Action);
    EXPECT_EQ(c.Action == TCommandAction::Help ? read.Output.substr(0, read.Output.find('\n')) : read.Output, c.Output);
  }
  EXPECT_EQ(qtface::ExitStatus(TCommandAction::Help), 0);
  EXPECT_EQ(qtface::ExitStatus(TCommandAction::Version), 0);
  EXPECT_EQ(qtface::ExitStatus(TCommandAction::Wrong), 2);
}

struct TRunCase {
  QStringList Arguments;
  bool Display;  // on the offscreen platform, or with no display at all
  int Status;
  std::string Out;  // exactly, or the help's first line
  std::string Err;  // exactly: nothing, or one line
};

// The program as built, run for options that end it before its window.
TEST(QtCommandLine, TheProgramAnswersBeforeItsWindow) {
  const std::string help = "Usage: faceid [OPTION]...\n";
  const TRunCase cases[] = {
      {{"--help"}, false, 0, help, ""},
      {{"--version"}, false, 0, kVersionLine, ""},
      {{"--version"}, true, 0, kVersionLine, ""},
      {{"--bogus"}, false, 2, "", "faceid: unknown option '--bogus'\n"},
      {{"--bogus"}, true, 2, "", "faceid: unknown option '--bogus'\n"},
      {{"extra"}, true, 2, "", "faceid: unexpected argument 'extra'\n"},
      // Qt's own options are Qt's: taken before the program reads its own.
      {{"-platform", "offscreen", "--version"}, false, 0, kVersionLine, ""},
      {{"-style", "fusion", "--version"}, true, 0, kVersionLine, ""},
      {{"-reverse", "--help"}, false, 0, help, ""},
      {{}, false, 1, "", qtface::NoDisplayMessage(FACEID_PROGRAM)},
  };
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString() + (c.Display ? " (offscreen)" : " (no display)"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
    if (c.Display) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt warns about a missing runtime folder; a real session has one.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(FACEID_PROGRAM), c.Arguments);
    ASSERT_TRUE(program.waitForFinished(30000));
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.Status);
    EXPECT_EQ(c.Out == help ? out.substr(0, help.size()) : out, c.Out);
    EXPECT_EQ(err, c.Err);
  }
}

}  // namespace
}  // namespace qt_test
