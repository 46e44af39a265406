#include "runtime/components/ErrorBox.h"

#include "runtime/text/AsciiCase.h"

namespace rt {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

std::string ApplicationTitle(std::string_view programFile) {
  std::size_t slash = programFile.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? programFile : programFile.substr(slash + 1);
  if (std::size_t dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty()) return {};
  return name.front() + AsciiLower(name.substr(1));
}

}  // namespace rt
