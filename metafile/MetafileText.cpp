// 8-bit text of metafile records. Its encoding is the character set of the
// font selected when it is drawn, a Windows code page.
#include <string>
#include <string_view>

#include "metafile/Formats.h"
#include "pictures/Iconv.h"

namespace metafile {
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
// U+FFFD in UTF-16LE: what a byte that starts no character becomes.
constexpr std::string_view kReplacementUtf16{"\xFD\xFF", 2};

}  // namespace

std::u16string DecodeCharSetText(std::span<const std::uint8_t> bytes, std::uint8_t charSet) {
  std::u16string out;
  if (charSet == kSymbolCharSet) {
    for (std::uint8_t b : bytes) out.push_back(static_cast<char16_t>(kSymbolBase + b));
    return out;
  }
  pictures::TIconv converter("UTF-16LE", CodePageOf(charSet));
  if (converter.Valid()) {
    std::string utf16;
    converter.Lenient(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), utf16,
                      kReplacementUtf16);
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                          (static_cast<unsigned char>(utf16[i + 1]) << 8)));
    return out;
  }
  // No converter for the code page: bytes as Latin-1, which keeps ASCII.
  for (std::uint8_t b : bytes) out.push_back(b);
  return out;
}

}  // namespace metafile
