#pragma once
// Text in the Symbol font. Symbol's bytes are codes of its own (0x61 is
// alpha, 0xE5 the summation sign); Windows gives them as bytes of
// SYMBOL_CHARSET text, or as UTF-16 in the private-use block U+F020..U+F0FF.
// Neither draws in a Unicode font, and a font that merely takes the name
// "Symbol" may lack the codes, so the player turns them into the Unicode
// characters they stand for and draws them in a font that has those.
#include <string>
#include <string_view>

namespace metafile {

// The face Symbol's text is drawn in: LibreOffice's OpenSymbol has every
// character of Symbol's encoding.
inline constexpr std::u16string_view kSymbolFallbackFace = u"OpenSymbol";

// Whether text in `face` of character set `charSet` is in Symbol's encoding.
bool IsSymbolEncoded(std::u16string_view face, std::uint8_t charSet);

// Symbol's codes, as bytes (U+0020..U+00FF) or private-use characters
// (U+F020..U+F0FF), as the Unicode characters they stand for; a code
// Symbol leaves empty, and any other character, stays as it is.
std::u16string SymbolToUnicode(std::u16string_view text);

}  // namespace metafile
