#pragma once
// Whether there is a display for the window, asked before Qt is started:
// without one Qt aborts the process with a message about platform plugins
// that does not say what to do.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qtface {

// The environment variable of the given name, or null when it is not set.
using TEnvironment = std::function<const char*(const char*)>;

// True when an X display (DISPLAY) or a Wayland display (WAYLAND_DISPLAY) is
// named, or a Qt platform is chosen explicitly: by QT_QPA_PLATFORM (which the
// user or a test sets to offscreen) or by Qt's own option -platform NAME
// among the arguments (the program's name first). An empty value counts as unset.
bool HaveDisplay(const TEnvironment& environment, const std::vector<std::string_view>& arguments);
bool HaveDisplay(int argc, char** argv);

// The line to print when there is none. ./run prints it as well, by starting
// the program as "./run", and the README quotes it.
std::string NoDisplayMessage(std::string_view program);

}  // namespace qtface
