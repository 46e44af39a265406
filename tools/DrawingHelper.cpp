// faceid-inspect's side of --draw: the call goes on in faceid-inspect-draw.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tools/Drawing.h"

namespace tools {
namespace {

constexpr const char* kHelper = "faceid-inspect-draw";

// Beside the program in a build tree; installed, in the package's own
// folder of helper programs (FACEID_DRAW_HELPER_DIR, relative to the program's).
std::filesystem::path HelperPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot draw: cannot find the program's folder: " + error.message());
  const std::filesystem::path beside = self.parent_path() / kHelper;
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  return (self.parent_path() / FACEID_DRAW_HELPER_DIR / kHelper).lexically_normal();
}

}  // namespace

std::unique_ptr<TDrawing> StartDrawing(char** argv) {
  const std::filesystem::path helper = HelperPath();
  ::execv(helper.c_str(), argv);
  throw std::runtime_error("cannot draw: cannot run " + helper.string() + ": " + std::strerror(errno));
}

}  // namespace tools
