#pragma once
// The folder a file is in, the one path helper of the program.
#include <string>
#include <string_view>

namespace rt {

// The folder of a file name without its final slash, as an absolute path:
// a relative name, a bare one too, is taken under the current folder, so
// that the answer still holds after the current folder changes. "/" for a
// file at the root. Should the current folder have no name (it was
// removed), the folder is given as written, and a bare name's as ".".
std::string FolderOf(std::string_view fileName);

}  // namespace rt
