/*
 * Decides before Qt starts whether a window can be shown. HaveDisplay asks an injected lookup for
 * three environment variables, then looks in the arguments for a platform option; the argc/argv
 * overload supplies the process environment. NoDisplayMessage builds the line printed when the
 * answer is no.
 */
#include "qt/Display.h"

#include <cstdlib>

namespace qtface {
namespace {

// Qt takes its options with one dash or two, the value as the next argument.
bool ChoosesPlatform(const std::vector<std::string_view>& arguments) {
  // Starts at 1 to skip the program name and stops before the last argument, since an option there
  // has no value after it: {prog, "-platform"} gives false.
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if ((arguments[i] == "-platform" || arguments[i] == "--platform") && !arguments[i + 1].empty()) return true;
  }
  return false;
}

}  // namespace

bool HaveDisplay(const TEnvironment& environment, const std::vector<std::string_view>& arguments) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = environment(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return ChoosesPlatform(arguments);
}

bool HaveDisplay(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  // A null argv entry becomes an empty string, so it matches no option.
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return HaveDisplay([](const char* name) -> const char* { return std::getenv(name); }, arguments);
}

std::string NoDisplayMessage(std::string_view program) {
  std::string name(program.empty() ? std::string_view("faceid") : program);
  return name + ": no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                "run it on a desktop, or under a virtual X server: sudo apt install xvfb xauth, then xvfb-run -a " +
         name + " (the README's Troubleshooting says how to see the window there)\n";
}

}  // namespace qtface
