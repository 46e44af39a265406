#pragma once
// A picture as the picture box draws it, whole, at its natural size, on
// white, written as a PNG file: what faceid-inspect --draw writes.
#include <cstdint>
#include <string>

#include "pictures/Graphic.h"

namespace tools {

// The most pixels --draw writes: 64 million RGB32 pixels take 256 MiB.
inline constexpr std::int64_t kMaxDrawnPixels = std::int64_t{64} << 20;

// Writes `graphic` drawn by the picture box's own code to a PNG at `path`.
// Returns an empty string, or what went wrong ("... is too large to draw",
// "cannot write ..."). Needs a QGuiApplication.
std::string WriteDrawnPicture(const pictures::TGraphic& graphic, const std::string& path);

}  // namespace tools
