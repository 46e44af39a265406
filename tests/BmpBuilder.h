#pragma once
// Small BMP and DIB files built in the tests, field by field, so that a test
// can break exactly one thing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

void Put16(std::string& out, std::uint32_t v);
void Put32(std::string& out, std::uint32_t v);
void Patch32(std::string& bytes, std::size_t at, std::uint32_t v);

// 0x00BBGGRR, the bitmap reader's colour.
using PixelFunction = std::function<std::uint32_t(std::int32_t x, std::int32_t y)>;

// Stored rows of a 24-bit picture, padded to 4 bytes, bottom row first
// unless topDown.
std::string Rows24(std::int32_t width, std::int32_t height, const PixelFunction& colour, bool topDown = false);
// Stored rows of an indexed picture (1, 2, 4 or 8 bits), bottom row first.
std::string IndexedRows(std::int32_t width, std::int32_t height, int bits,
                        const std::function<unsigned(std::int32_t x, std::int32_t y)>& index);

struct DibFields {
  std::uint32_t HeaderSize = 40;  // 12 (OS/2 1.x), 16..64, 40, 52, 56, 108 or 124
  std::int32_t Width = 4;
  std::int32_t Height = 4;        // negative: top-down
  std::uint16_t Planes = 1;
  std::uint16_t BitCount = 24;
  std::uint32_t Compression = 0;
  std::vector<std::uint32_t> Palette;       // 0x00RRGGBB, written as blue, green, red(, 0)
  std::optional<std::uint32_t> ColorsUsed;  // the header's count; by default the palette's size
  std::vector<std::uint32_t> Masks;         // inside a header of 52 bytes or more, else after it
  std::string Pixels;                       // the stored pixel data

  // The info header, masks and palette, without the pixels.
  std::string Header() const;
};

struct BmpFields : DibFields {
  std::optional<std::uint32_t> PixelsAt;  // the offset field; by default right after the palette
  std::string Bytes() const;
};

// A plain 24-bit bottom-up BMP with the 40-byte header: the pictures the
// workflow tests and the benchmarks feed the program.
std::string Bmp24(std::int32_t width, std::int32_t height, const PixelFunction& colour);

}  // namespace testing_support
