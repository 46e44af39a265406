#pragma once
// The error box's texts.
#include <string>
#include <string_view>

namespace rt {

// The message as the box shows it: "." is appended when the last byte sorts
// after "." (letters, digits and double-byte characters do; ")" does not).
std::string ErrorBoxText(std::string_view message);

// The application's title: the program file's name without folder and
// extension, every character after the first in lower case (the ASCII letters,
// in any locale; other bytes stay as they are).
std::string ApplicationTitle(std::string_view programFile);

}  // namespace rt
