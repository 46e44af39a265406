#pragma once
// The width of a text of the system code page in a terminal, for lining up
// columns.
#include <cstddef>
#include <string_view>

namespace rt {

// The terminal columns the text takes. Under a double-byte code page such as
// Big5, terminals draw every character beyond ASCII two columns wide; under
// UTF-8, wide and full-width East Asian characters take two columns and
// combining marks none. Control characters take none, anything else one.
std::size_t DisplayWidth(std::string_view text);

}  // namespace rt
