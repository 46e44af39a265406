#include "qt/Display.h"

#include <cstdlib>

namespace qtface {

bool HaveDisplay(const TEnvironment& environment) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = environment(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool HaveDisplay() {
  return HaveDisplay([](const char* name) -> const char* { return std::getenv(name); });
}

std::string NoDisplayMessage(std::string_view program) {
  std::string name(program.empty() ? std::string_view("faceid") : program);
  return name + ": no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                "run it on a desktop, or under a virtual X server: xvfb-run -a " + name + "\n";
}

}  // namespace qtface
