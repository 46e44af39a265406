#pragma once
// A picture as the picture box draws it, whole, at its natural size, on
// white, written as a PNG file: what faceid-inspect --draw writes.
#include <cstdint>
#include <string>

#include "pictures/Graphic.h"

namespace tools {

// Writes `graphic` drawn by the picture box's own code to a PNG at `path`.
// Returns an empty string, or what went wrong ("... is too large to draw",
// "... cannot be drawn whole ...", "cannot write ..."): nothing is written
// then. Needs a QGuiApplication.
std::string WriteDrawnPicture(const pictures::TGraphic& graphic, const std::string& path);

}  // namespace tools
