/*
 * Parses the arguments against a program's table of options. It keeps each option as a (name,
 * value) pair in the order given, and every other argument as an operand. Parse stops early for
 * --help, --version or a usage fault, and sets the exit status. Has and Value read the kept pairs
 * afterwards, the last occurrence of a name winning. UsageError reports faults found after
 * parsing, followed by the synopsis.
 */
#include "tools/CommandLine.h"

#include <cstdio>

#include "tools/Translation.h"

namespace tools {
namespace {

// "NAME VERSION", what --version prints.
std::string VersionLine(const TProgram& program) { return std::string(program.Name) + " " FACEID_VERSION; }

// Linear search by exact name, dashes included; null when the table has no such option.
const TOption* Find(const TProgram& program, std::string_view name) {
  for (const TOption& option : program.Options)
    if (name == option.Name) return &option;
  return nullptr;
}

// One line per usage form: the first starts with "Usage: " and the rest with "  or:  ", each
// followed by the program name and the form, as in "Usage: NAME FORM\n".
std::string Synopsis(const TProgram& program) {
  std::string text;
  for (std::size_t i = 0; i < program.Usage.size(); ++i) {
    text += i == 0 ? Say("Usage: ") : Say("  or:  ");
    text += program.Name;
    text += ' ';
    text += program.Usage[i];
    text += '\n';
  }
  return text;
}

// Names the program and points to --help on standard error; 2 is the wrong-usage status that Parse
// passes back in `status`.
int WrongOption(const TProgram& program, const std::string& message) {
  const std::string see = Fill(Say("(see '%s --help')"), {program.Name});
  std::fprintf(stderr, "%s: %s %s\n", program.Name, message.c_str(), see.c_str());
  return 2;
}

}  // namespace

std::optional<TCommandLine> TCommandLine::Parse(const TProgram& program, int argc, const char* const* argv,
                                                int& status) {
  TCommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only arguments of two characters or more that start with '-' are options, so a lone "-" is
    // an operand; after "--" every argument, even "--help", is one.
    if (!options || arg.size() < 2 || arg[0] != '-') {
      line.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    // Help and version act where they appear: an unknown option before them ends parsing first,
    // and nothing after them is read.
    if (arg == "--help" || arg == "-h") {
      std::printf("%s\n%s", Synopsis(program).c_str(), Say(program.Description).c_str());
      // When writing standard output fails at the flush, success turns into status 1.
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return std::nullopt;
    }
    if (arg == "--version") {
      std::printf("%s\n", VersionLine(program).c_str());
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return std::nullopt;
    }
    // Only long options split at '=': "--top=5" gives the name "--top", while "-t=5" stays whole
    // and is looked up as that entire string.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const TOption* option = Find(program, name);
    if (option == nullptr) {
      status = WrongOption(program, Fill(Say("unrecognized option '%s'"), {name}));
      return std::nullopt;
    }
    std::string value;
    if (option->TakesValue) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < argc) {
        // The next argument is taken as the value even when it begins with '-', as in "--top -3",
        // and is skipped as an option.
        value = argv[++i];
      } else {
        status = WrongOption(program, Fill(Say("option '%s' requires a value"), {name}));
        return std::nullopt;
      }
    } else if (equals != std::string::npos) {
      status = WrongOption(program, Fill(Say("option '%s' takes no value"), {name}));
      return std::nullopt;
    }
    // Repeats of one option are all kept; Value picks the last.
    line.options_.emplace_back(name, std::move(value));
  }
  status = 0;
  return line;
}

bool TCommandLine::Has(std::string_view option) const { return Value(option) != nullptr; }

// Scans every pair without stopping, so a later repeat overrides an earlier one.
const std::string* TCommandLine::Value(std::string_view option) const {
  const std::string* value = nullptr;
  for (const auto& [name, given] : options_)
    if (name == option) value = &given;
  return value;
}

int UsageError(const TProgram& program, std::string_view message) {
  std::fprintf(stderr, "%s: %.*s\n%s", program.Name, static_cast<int>(message.size()), message.data(),
               Synopsis(program).c_str());
  return 2;
}

}  // namespace tools
