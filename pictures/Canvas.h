#pragma once
// The drawing surface of a picture, as far as the engine needs it: the colour
// of one pixel, the stand-in for the platform's GetPixel.
#include <cstdint>

namespace pictures {

// 0x00BBGGRR.
using TColor = std::uint32_t;

// What the pixel read returns for a position outside the bitmap.
inline constexpr TColor CLR_INVALID = 0xFFFFFFFFu;

class TCanvas {
 public:
  virtual TColor GetPixel(std::int32_t x, std::int32_t y) const = 0;

 protected:
  TCanvas() = default;
  TCanvas(const TCanvas&) = default;
  TCanvas& operator=(const TCanvas&) = default;
  ~TCanvas() = default;
};

}  // namespace pictures
