#pragma once
// The drawing surface of a picture, as far as the engine needs it: the colour
// of one pixel, the stand-in for the platform's GetPixel.
#include <cstddef>
#include <cstdint>
#include <span>

namespace pictures {

// 0x00BBGGRR.
using TColor = std::uint32_t;

// What the pixel read returns for a position outside the bitmap.
inline constexpr TColor CLR_INVALID = 0xFFFFFFFFu;

class TCanvas {
 public:
  virtual TColor GetPixel(std::int32_t x, std::int32_t y) const = 0;
  // The colours GetPixel gives for x from 0 to columns - 1 and y from 0 to
  // rows - 1, into out[x * stride + y]: x-major, as the engine's grids are.
  // Read pixel by pixel, x outermost; a surface that holds its rows reads
  // them whole instead. out must hold (columns - 1) * stride + rows cells.
  virtual void ReadCorner(std::int32_t columns, std::int32_t rows, std::span<TColor> out, std::size_t stride) const {
    for (std::int32_t x = 0; x < columns; ++x)
      for (std::int32_t y = 0; y < rows; ++y)
        out[static_cast<std::size_t>(x) * stride + static_cast<std::size_t>(y)] = GetPixel(x, y);
  }

 protected:
  TCanvas() = default;
  TCanvas(const TCanvas&) = default;
  TCanvas& operator=(const TCanvas&) = default;
  ~TCanvas() = default;
};

}  // namespace pictures
