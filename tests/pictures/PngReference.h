#pragma once
// Reference renderings for the picture readers' tests: a PNG file read with
// libpng into straight (not premultiplied) RGBA, 8 bits a channel. A 16-bit
// sample becomes round(v * 255 / 65535), the same widening rule the readers
// use, so a reference written at 16 bits compares exactly.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct RgbaImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Row-major from the top, 4 bytes a pixel: red, green, blue, alpha.
  std::vector<std::uint8_t> Rgba;

  std::uint8_t At(std::int32_t x, std::int32_t y, int channel) const {
    return Rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4 +
                static_cast<std::size_t>(channel)];
  }
  // The pixel as the bitmap reader's colour, 0x00BBGGRR.
  std::uint32_t Colour(std::int32_t x, std::int32_t y) const {
    return At(x, y, 0) | (std::uint32_t{At(x, y, 1)} << 8) | (std::uint32_t{At(x, y, 2)} << 16);
  }
  // The pixel as the icon's 0xAARRGGBB.
  std::uint32_t Argb(std::int32_t x, std::int32_t y) const {
    return (std::uint32_t{At(x, y, 3)} << 24) | (std::uint32_t{At(x, y, 0)} << 16) |
           (std::uint32_t{At(x, y, 1)} << 8) | At(x, y, 2);
  }
};

// Throws std::runtime_error when the file cannot be read as a PNG.
RgbaImage ReadPngReference(const std::string& path);

}  // namespace testing_support
