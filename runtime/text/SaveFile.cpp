#include "runtime/text/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/text/Exception.h"
#include "runtime/text/Texts.h"

namespace rt {
namespace {

// Closes a descriptor and removes a temporary file unless released.
struct TempFile {
  int fd = -1;
  std::string path;
  bool keep = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SaveFile(const std::string& path, std::string_view bytes) {
  auto cannotCreate = [&] { return Exception(FormatMessage(rt::Text(TextId::CannotCreateFile).c_str(), path)); };

  // Saving through a link replaces the file it names, as writing in place would.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) throw cannotCreate();
  if (NameOf(target).empty()) throw cannotCreate();

  TempFile temp;
  temp.path = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
  temp.fd = ::mkstemp(temp.path.data());
  if (temp.fd < 0) {
    temp.path.clear();
    throw cannotCreate();
  }
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(temp.fd, mode) != 0) throw cannotCreate();

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(temp.fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(rt::Text(TextId::StreamWriteError));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd) != 0) throw Exception(rt::Text(TextId::StreamWriteError));
  int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) throw Exception(rt::Text(TextId::StreamWriteError));
  if (::rename(temp.path.c_str(), target.c_str()) != 0) throw cannotCreate();
  temp.keep = true;
}

}  // namespace rt
