#include "runtime/text/Folder.h"

#include <unistd.h>

#include <climits>

namespace rt {

std::string FolderOf(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  if (slash == 0) return "/";
  if (slash != std::string_view::npos && fileName.front() == '/') return std::string(fileName.substr(0, slash));
  const std::string_view written = slash == std::string_view::npos ? std::string_view() : fileName.substr(0, slash);
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return written.empty() ? "." : std::string(written);
  std::string absolute = cwd;
  if (written.empty()) return absolute;
  if (absolute.back() != '/') absolute += '/';
  absolute += written;
  return absolute;
}

}  // namespace rt
