#include "runtime/text/CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <utility>

#include "runtime/text/NumberText.h"
#include "runtime/text/Texts.h"

namespace rt {
namespace {

constexpr const char* kUnicode = "UTF-32LE";

// An iconv descriptor that closes itself.
class Converter {
 public:
  Converter() = default;
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  Converter(Converter&& other) noexcept : cd_(std::exchange(other.cd_, kNone)) {}
  Converter& operator=(Converter&& other) noexcept {
    std::swap(cd_, other.cd_);
    return *this;
  }
  ~Converter() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  bool Valid() const { return cd_ != kNone; }

  // Converts a whole input; false on any byte that does not convert.
  bool Whole(std::string_view in, std::string& out) {
    Reset();
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
      if (r != static_cast<std::size_t>(-1) && r > 0) return false;  // irreversible
    }
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
  }

  // Decodes the first character of `in` into one UTF-32 unit; returns the
  // bytes it took, 0 when `in` does not start with a character.
  std::size_t One(std::string_view in, char32_t& c) {
    Reset();
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    unsigned char unit[4];
    char* dst = reinterpret_cast<char*>(unit);
    std::size_t room = sizeof unit;
    std::size_t r = iconv(cd_, &src, &left, &dst, &room);
    if (room != 0) return 0;  // nothing came out: invalid or incomplete
    if (r != static_cast<std::size_t>(-1) && r > 0) return 0;
    c = static_cast<char32_t>(unit[0] | (unit[1] << 8) | (unit[2] << 16) |
                              (static_cast<std::uint32_t>(unit[3]) << 24));
    return in.size() - left;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  iconv_t cd_ = kNone;
};

struct State {
  std::string name = "UTF-8";
  Converter decode{kUnicode, "UTF-8"};
  Converter encode{"UTF-8", kUnicode};
};

State& Current() {
  static State state;
  return state;
}

std::string Utf32Of(char32_t c) {
  std::string unit(4, '\0');
  for (int i = 0; i < 4; ++i) unit[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return unit;
}

bool IsReserved(char32_t c) { return c >= kRawByteBase && c <= kRawByteBase + 0xFF; }

void Push(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

}  // namespace

std::optional<std::string> EncodeUtf8As(std::string_view utf8, const std::string& codePage) {
  Converter c(codePage.c_str(), "UTF-8");
  if (!c.Valid()) return std::nullopt;
  std::string out;
  if (!c.Whole(utf8, out)) return std::nullopt;
  return out;
}

bool UseCodePage(const std::string& name) {
  Converter decode(kUnicode, name.c_str());
  Converter encode(name.c_str(), kUnicode);
  if (!decode.Valid() || !encode.Valid()) return false;
  if (!EncodeTexts(name)) return false;
  State& s = Current();
  s.name = name;
  s.decode = std::move(decode);
  s.encode = std::move(encode);
  return true;
}

void InitCodePage() {
  std::setlocale(LC_ALL, "");
  const char* charset = nl_langinfo(CODESET);
  if (charset == nullptr || *charset == '\0' || !UseCodePage(charset)) UseCodePage("UTF-8");
  ReadDecimalSeparator();
}

const std::string& CodePage() { return Current().name; }

std::u16string ToUnicode(std::string_view text) {
  State& s = Current();
  std::u16string out;
  out.reserve(text.size());
  std::string back;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {  // ASCII is itself in every code page we accept
      out.push_back(b);
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t n = s.decode.One(text.substr(i), c);
    // A character counts only when it turns back into the same bytes and is
    // not one of the reserved code points; anything else is kept as raw bytes.
    bool ok = n > 0 && !IsReserved(c) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
    if (ok) {
      back.clear();
      ok = s.encode.Whole(Utf32Of(c), back) && back == text.substr(i, n);
    }
    if (ok) {
      Push(out, c);
      i += n;
    } else {
      out.push_back(static_cast<char16_t>(kRawByteBase + b));
      ++i;
    }
  }
  return out;
}

std::string FromUnicode(std::u16string_view text) {
  State& s = Current();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (IsReserved(c)) {
      out.push_back(static_cast<char>(c - kRawByteBase));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back('?');
    } else {
      std::string bytes;
      if (s.encode.Whole(Utf32Of(c), bytes) && !bytes.empty())
        out += bytes;
      else
        out.push_back('?');
    }
  }
  return out;
}

}  // namespace rt
