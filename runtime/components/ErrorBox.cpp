#include "runtime/components/ErrorBox.h"

#include <cctype>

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
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i)
    title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
  return title;
}

}  // namespace rt
