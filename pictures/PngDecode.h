#pragma once
// Decoding a PNG image held in memory (an icon's compressed entry).
#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

struct PngImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Row-major from the top row, as 0xAARRGGBB (not premultiplied).
  std::vector<std::uint32_t> Argb;
};

// Decodes every colour type and depth to 8-bit RGBA. More pixels than
// maxPixels is DecodeFailure::TooLarge, checked before any pixel memory is
// taken; data that ends early is Truncated; anything else libpng rejects is
// Malformed. Throws DecodeError.
PngImage DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels);

}  // namespace pictures
