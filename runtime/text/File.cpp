#include "runtime/text/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "runtime/text/Exception.h"
#include "runtime/text/Texts.h"

namespace rt {

TFile TFile::Open(const std::string& path) {
  auto fail = [&] { return Exception(FormatMessage(Text(TextId::CannotOpenFile).c_str(), path)); };
  // O_NONBLOCK keeps the open itself from waiting on a pipe with no writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw fail();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw fail();
  }
  return TFile(fd, path, static_cast<std::uint64_t>(st.st_size));
}

TFile::TFile(int fd, std::string path, std::uint64_t size)
    : fd_(fd), path_(std::move(path)), size_(size) {}

TFile::TFile(TFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

TFile& TFile::operator=(TFile&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(path_, other.path_);
  std::swap(size_, other.size_);
  return *this;
}

TFile::~TFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(Text(TextId::StreamReadError));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace rt
