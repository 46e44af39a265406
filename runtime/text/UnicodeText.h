#pragma once
// A text of the system code page seen as Unicode characters: for a page that
// declares its encoding, and for lining up columns in a terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// The characters of the text; a byte that forms no character of the code
// page becomes U+FFFD.
std::u32string CodePointsOf(std::string_view text);

// The text in UTF-8, bytes that form no character as U+FFFD.
std::string ToUtf8(std::string_view text);

// The terminal columns the text takes. Under a double-byte code page such as
// Big5, terminals draw every character beyond ASCII two columns wide; under
// UTF-8, wide and full-width East Asian characters take two columns and
// combining marks none. Control characters take none, anything else one.
std::size_t DisplayWidth(std::string_view text);

}  // namespace rt
