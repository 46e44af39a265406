#pragma once
// The one exception type for the system's failures. Its message is a text in
// the system code page; the application object shows it in the error box.
#include <exception>
#include <string>

namespace rt {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

// Fills one "%s" in a system message, as the platform's resource strings do.
std::string FormatMessage(const char* pattern, const std::string& argument);

}  // namespace rt
