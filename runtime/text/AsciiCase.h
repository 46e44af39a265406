#pragma once
// Case folding for names the program compares without regard to case: file
// extensions and the application's title. Only the ASCII letters A-Z fold,
// whatever the locale: the C library's tolower follows LC_CTYPE, and under a
// Turkish locale it leaves "I" as it is (its lower case there is a dotless i),
// so "ICO" would not match "ico". Other bytes, Big5 and UTF-8 ones among them,
// stay as they are.
#include <string>
#include <string_view>

namespace rt {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace rt
