#include "qt/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace qtface {
namespace {

constexpr const char* kProgram = "faceid";

// GNU's layout: usage, what the program does, the options, then where to read more.
constexpr const char* kHelp =
    "Usage: faceid [OPTION]...\n"
    "Train on pictures of people listed in a data file, open one picture and\n"
    "ask whom it shows; the window saves the matches as an HTML report.\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "  -v, --version  output version information and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style STYLE, are taken too.\n"
    "The manual page faceid(1) tells more.\n";

// The argument that named an unknown option, as it was typed ("--bogus" for
// the name "bogus"); the name with two dashes when none matches.
QString TypedOption(const QStringList& arguments, const QString& name) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--")) break;
    if (!argument.startsWith(QLatin1Char('-'))) continue;
    QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    bare = bare.left(bare.indexOf(QLatin1Char('=')));
    if (bare == name) return argument.left(argument.indexOf(QLatin1Char('=')));
  }
  return QLatin1String("--") + name;
}

// In the locale's encoding, as the arguments came.
TCommandLine Wrong(const QString& what) {
  return {TCommandAction::Wrong, std::string(kProgram) + ": " + what.toLocal8Bit().toStdString() + "\n"};
}

}  // namespace

TCommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // "-help" is the option help, not the letters h, e, l and p.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOption(help);
  parser.addOption(version);
  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) return Wrong(QStringLiteral("unknown option '%1'").arg(TypedOption(arguments, unknown.first())));
    return Wrong(parser.errorText());
  }
  if (parser.isSet(help)) return {TCommandAction::Help, kHelp};
  if (parser.isSet(version)) return {TCommandAction::Version, std::string(kProgram) + " " + FACEID_VERSION + "\n"};
  // The program takes no files: data files and pictures are chosen in the window.
  if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
    return Wrong(QStringLiteral("unexpected argument '%1'").arg(extra.first()));
  return {};
}

int ExitStatus(TCommandAction action) {
  switch (action) {
    case TCommandAction::Run:
    case TCommandAction::Help:
    case TCommandAction::Version:
      return 0;
    case TCommandAction::Wrong:
      return 2;
  }
  return 2;
}

}  // namespace qtface
