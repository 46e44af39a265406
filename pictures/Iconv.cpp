#include "pictures/Iconv.h"

#include <cerrno>
#include <utility>

namespace pictures {
namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

}  // namespace

TIconv::TIconv(TIconv&& other) noexcept : cd_(std::exchange(other.cd_, kNone)) {}

TIconv& TIconv::operator=(TIconv&& other) noexcept {
  std::swap(cd_, other.cd_);
  return *this;
}

TIconv::~TIconv() {
  if (cd_ != kNone) iconv_close(cd_);
}

bool TIconv::Whole(std::string_view in, std::string& out) {
  Reset();
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == kFailed && errno != E2BIG) return false;
    if (r != kFailed && r > 0) return false;  // irreversible
  }
  char* dst = buffer;
  std::size_t room = sizeof buffer;
  iconv(cd_, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  return true;
}

std::size_t TIconv::One(std::string_view in, std::span<unsigned char> unit) {
  Reset();
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char* dst = reinterpret_cast<char*>(unit.data());
  std::size_t room = unit.size();
  const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
  if (room != 0) return 0;  // nothing came out: invalid or incomplete
  if (r != kFailed && r > 0) return 0;
  return in.size() - left;
}

void TIconv::Lenient(std::string_view in, std::string& out, std::string_view replacement) {
  Reset();
  std::size_t at = 0;
  char buffer[256];
  while (at < in.size()) {
    char* src = const_cast<char*>(in.data() + at);
    std::size_t left = in.size() - at;
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
    const int error = r == kFailed ? errno : 0;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    at = in.size() - left;
    if (error == EILSEQ || error == EINVAL) {
      out += replacement;
      ++at;
      Reset();
    } else if (error != 0 && error != E2BIG) {
      return;
    }
  }
}

}  // namespace pictures
