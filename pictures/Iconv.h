#pragma once
// An iconv descriptor that closes itself: the one way the program converts
// text between encodings (the code page of files and the locale, and the
// code pages of metafile text).
#include <iconv.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pictures {

class TIconv {
 public:
  TIconv() = default;
  TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  TIconv(TIconv&& other) noexcept;
  TIconv& operator=(TIconv&& other) noexcept;
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  ~TIconv();

  // False when iconv knows one of the two encodings not.
  bool Valid() const { return cd_ != kNone; }

  // Converts a whole input; false on any byte that does not convert.
  bool Whole(std::string_view in, std::string& out);
  // Converts the first character of `in` into exactly unit.size() bytes;
  // returns the bytes it took, 0 when `in` does not start with a character.
  std::size_t One(std::string_view in, std::span<unsigned char> unit);
  // Converts what it can; each byte that starts no character becomes
  // `replacement` (bytes of the target encoding).
  void Lenient(std::string_view in, std::string& out, std::string_view replacement);

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  iconv_t cd_ = kNone;
};

}  // namespace pictures
