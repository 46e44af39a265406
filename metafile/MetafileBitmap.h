#pragma once
// The device-independent bitmaps of metafile records, read by the DIB reader
// that BMP files and icons share, with its limits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pictures/Canvas.h"

namespace metafile {

// Pixels of all the bitmaps one metafile keeps, decoded (4 bytes each, so
// 64 MiB): a drawing's photos and fills, a 4,000 x 4,000 photo among them,
// where a 64 MiB file of 1-bit bitmaps would otherwise become 2 GiB.
inline constexpr std::size_t kMaxBitmapPixels = std::size_t{1} << 24;

struct TDib {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool BottomUp = true;            // the rows were stored bottom row first
  bool Alpha = false;              // the high byte of each pixel is its opacity (GDI+ images)
  std::vector<pictures::TColor> Pixels;  // top row first
};

// The bitmap whose info header and palette are `info` and whose rows are
// `bits` (pixelsAt: where the rows start, counted from the info header, when
// they follow it in one block). Nothing for a variant this program does not
// read (an embedded JPEG or PNG): that record draws nothing. Throws
// DecodeError for a damaged one, and TooLarge when `pixelsLeft` is exceeded.
std::optional<TDib> ReadMetafileDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                    std::size_t pixelsLeft);
// The same for a DIB held in one block: info header, palette, rows.
std::optional<TDib> ReadPackedDib(std::span<const std::uint8_t> dib, std::size_t pixelsLeft);

}  // namespace metafile
