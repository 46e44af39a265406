#pragma once
// The device-independent bitmap that a BMP file and an icon entry both hold:
// an info header (any of the Windows and OS/2 variants), optional colour
// masks, a palette, then rows of pixels. This is the one reader of that
// layout; the BMP and icon readers only frame it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pictures/ByteReader.h"
#include "pictures/Canvas.h"

namespace pictures {

// The drawing surface the platform would create holds 4 bytes a pixel; beyond
// 1 GiB it cannot be created, so the picture is too large to hold. Either
// side may be as long as this allows: a strip of 70,000 x 1 is a picture.
inline constexpr std::uint64_t kDibMaxDecodedBytes = std::uint64_t{1} << 30;
// The bytes of one stored row, padded: a longer row is a damaged width, not
// a picture. 64 MiB is a 32-bit row of 16 Mi pixels, past any strip a
// program writes.
inline constexpr std::uint64_t kDibMaxRowBytes = std::uint64_t{64} << 20;
// Palette entries a header may declare: a pixel indexes at most 2^16 colours,
// so a longer palette is a damaged count, not a picture.
inline constexpr std::uint32_t kDibMaxPaletteEntries = 65536;
// Compressed (RLE) pictures are decoded whole at load, one byte a pixel:
// 64 Mi pixels (64 MiB) is the most this program holds for one.
inline constexpr std::uint64_t kDibMaxRlePixels = std::uint64_t{1} << 26;

enum class DibCompression { None, Rle8, Rle4, Bitfields };

// One colour channel of a 16- or 32-bit pixel: where its bits lie and how
// they widen to 8 bits, round(v * 255 / (2^n - 1)).
struct DibChannel {
  std::uint32_t Mask = 0;
  std::uint8_t Shift = 0;
  std::uint8_t Bits = 0;
  std::vector<std::uint8_t> Table;  // the widened values, for narrow channels

  static DibChannel FromMask(std::uint32_t mask);
  std::uint32_t Expand(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & Mask) >> Shift;
    if (Bits == 8) return v;
    if (!Table.empty()) return Table[v];
    if (Bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t{1} << Bits) - 1;
    // 2^n - 1 is odd, so v * 255 / max never falls on a half: no tie to break.
    return static_cast<std::uint32_t>((std::uint64_t{v} * 510 + max) / (2 * max));
  }
};

struct DibFormat {
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // number of rows, always positive
  bool TopDown = false;     // the first stored row is the top one
  std::uint16_t BitCount = 0;
  DibCompression Compression = DibCompression::None;
  std::size_t Stride = 0;   // bytes of one stored row, padded to 4 bytes
  // Indexed colours. A pixel may index past the colours the file stores:
  // such an index reads black, as the unused part of the platform's colour
  // table does, so every entry past the stored ones is black.
  std::array<TColor, 256> Palette{};
  // Colour masks of 16- and 32-bit pixels. Alpha is only used by icons: a
  // bitmap's colour has no alpha.
  DibChannel Red, Green, Blue, Alpha;
  // Where the pixel data starts, counted from the first byte of the info header.
  std::size_t PixelsAt = 0;
};

// Reads the info header, the masks that follow it and the palette, from the
// start of `dib`. pixelsAt is where the container says the pixel data starts
// (a BMP file's offset field, counted from the info header); a palette that
// would run into the pixel data is cut there. Without it (an icon entry) the
// pixels follow the palette. Checks every limit before the caller allocates
// anything. Throws DecodeError.
DibFormat ReadDibHeader(ByteReader& dib, std::optional<std::size_t> pixelsAt);

// Decodes out.size() colours of one stored row of an uncompressed DIB, from
// column first on (first + out.size() <= Width).
void DecodeDibPixels(const DibFormat& format, std::span<const std::uint8_t> row, std::size_t first,
                     std::span<TColor> out);

// Decodes one stored row into out.size() colours from the left edge. When
// alpha is not empty it receives the alpha channel of each of those pixels
// (255 for formats without one).
void DecodeDibRow(const DibFormat& format, std::span<const std::uint8_t> row, std::span<TColor> out,
                  std::span<std::uint8_t> alpha = {});

// Decodes RLE8 or RLE4 data into palette indices, Width * Height of them,
// row-major in stored order (the bottom row first). Pixels the stream skips
// (by a delta, an early end of line or an early end of bitmap) keep index 0,
// as in the zeroed surface the platform decodes into.
//
// Common writers encode each row's padding too, so their runs cover the
// width rounded up to 4 pixels. The other readers agree on reading such
// streams, and this reader follows them: whatever a run, a literal or a delta
// puts past the end of its row is dropped, up to the row's end of line; the
// picture ends at the end-of-bitmap code, once the last row is done, when a
// delta moves past the last row, or when the data ends between two codes
// (writers leave the end-of-bitmap code out). Data that ends inside a code is
// a file cut short. Throws DecodeError.
std::vector<std::uint8_t> DecodeDibRle(const DibFormat& format, std::span<const std::uint8_t> data);

// The most compressed bytes an RLE stream for this format is read for: a
// delta for each pixel of the rows padded to 4 pixels, an end of line per row
// and the end of bitmap. Bytes past it are not read.
std::size_t DibRleInputBound(const DibFormat& format);

}  // namespace pictures
