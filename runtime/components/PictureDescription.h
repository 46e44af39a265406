#pragma once
// What a screen reader is told of a picture box's or a preview's picture:
// the file's name, the picture's kind and its size, or that there is none.
#include <string>
#include <string_view>

#include "pictures/Graphic.h"

namespace rt {

// In the system code page, as the window's other texts. `path` is the file
// the picture came from, as given when it was loaded; a picture made in the
// program (the white bitmap of an empty box) has none and is told without it.
std::string DescribePicture(const pictures::TGraphic* graphic, std::string_view path);

}  // namespace rt
