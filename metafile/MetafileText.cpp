// 8-bit text of metafile records. Its encoding is the character set of the
// font selected when it is drawn, a Windows code page.
#include <iconv.h>

#include <array>
#include <cerrno>

#include "pictures/MetafilePlayer.h"

namespace rt::metafile {
namespace {

// LOGFONT character sets and the code page each stands for.
const char* CodePageOf(std::uint8_t charSet) {
  switch (charSet) {
    case 77: return "MACINTOSH";
    case 128: return "CP932";   // SHIFTJIS_CHARSET
    case 129: return "CP949";   // HANGUL_CHARSET
    case 130: return "CP1361";  // JOHAB_CHARSET
    case 134: return "CP936";   // GB2312_CHARSET
    case 136: return "CP950";   // CHINESEBIG5_CHARSET
    case 161: return "CP1253";  // GREEK_CHARSET
    case 162: return "CP1254";  // TURKISH_CHARSET
    case 163: return "CP1258";  // VIETNAMESE_CHARSET
    case 177: return "CP1255";  // HEBREW_CHARSET
    case 178: return "CP1256";  // ARABIC_CHARSET
    case 186: return "CP1257";  // BALTIC_CHARSET
    case 204: return "CP1251";  // RUSSIAN_CHARSET
    case 222: return "CP874";   // THAI_CHARSET
    case 238: return "CP1250";  // EASTEUROPE_CHARSET
    case 255: return "CP437";   // OEM_CHARSET
    default: return "CP1252";   // ANSI_CHARSET, DEFAULT_CHARSET and the rest
  }
}

constexpr std::uint8_t kSymbolCharSet = 2;
// Symbol fonts map their bytes into this private-use block, as Windows does.
constexpr char16_t kSymbolBase = 0xF000;
constexpr char16_t kReplacement = 0xFFFD;

class TConverter {
 public:
  explicit TConverter(const char* from) : cd_(iconv_open("UTF-16LE", from)) {}
  ~TConverter() {
    if (Ok()) iconv_close(cd_);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts what it can; a byte that starts no character becomes U+FFFD.
  std::u16string Convert(std::span<const std::uint8_t> bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    std::array<char, 256> buffer;
    while (at < bytes.size()) {
      char* src = const_cast<char*>(reinterpret_cast<const char*>(bytes.data() + at));
      std::size_t left = bytes.size() - at;
      char* dst = buffer.data();
      std::size_t room = buffer.size();
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
      Append(out, buffer.data(), dst);
      at = bytes.size() - left;
      if (error == EILSEQ || error == EINVAL) {
        out.push_back(kReplacement);
        ++at;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      } else if (error != 0 && error != E2BIG) {
        break;
      }
    }
    return out;
  }

 private:
  static void Append(std::u16string& out, const char* begin, const char* end) {
    for (const char* p = begin; p + 1 < end; p += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
  }
  iconv_t cd_;
};

}  // namespace

std::u16string DecodeCharSetText(std::span<const std::uint8_t> bytes, std::uint8_t charSet) {
  std::u16string out;
  if (charSet == kSymbolCharSet) {
    for (std::uint8_t b : bytes) out.push_back(static_cast<char16_t>(kSymbolBase + b));
    return out;
  }
  TConverter converter(CodePageOf(charSet));
  if (converter.Ok()) return converter.Convert(bytes);
  // No converter for the code page: bytes as Latin-1, which keeps ASCII.
  for (std::uint8_t b : bytes) out.push_back(b);
  return out;
}

}  // namespace rt::metafile
