#include "engine/Convter.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace {

// The weights add up to 256, so the shifted sum always lies in 0-255.
constexpr std::uint32_t RED_WEIGHT = 77;
constexpr std::uint32_t GREEN_WEIGHT = 151;
constexpr std::uint32_t BLUE_WEIGHT = 28;
constexpr unsigned WEIGHT_SHIFT = 8;

// The colour grid holds what the pixel read returned; the top byte plays no part.
std::int32_t GrayLevel(std::uint32_t color) {
  const std::uint32_t red = color & 0xFFu;
  const std::uint32_t green = (color >> 8) & 0xFFu;
  const std::uint32_t blue = (color >> 16) & 0xFFu;
  return static_cast<std::int32_t>(
      (RED_WEIGHT * red + GREEN_WEIGHT * green + BLUE_WEIGHT * blue) >> WEIGHT_SHIFT);
}

}  // namespace

void TConverter::Capture(std::int32_t width, std::int32_t height, const pictures::TCanvas& device) {
  ImageWidth = width;
  ImageHeight = height;
  const std::int32_t columns = std::min(width, GRID_COLUMNS);
  const std::int32_t rows = std::min(height, GRID_ROWS);
  if (columns <= 0 || rows <= 0) return;
  device.ReadCorner(columns, rows, std::span<pictures::TColor>(&Colors[0][0], std::size(Colors) * GRID_ROWS), GRID_ROWS);
}

void TConverter::ToGray() {
  const std::int32_t columns = std::min(ImageWidth, GRID_COLUMNS);
  const std::int32_t rows = std::min(ImageHeight, GRID_ROWS);
  for (std::int32_t x = 0; x < columns; ++x) {
    for (std::int32_t y = 0; y < rows; ++y) {
      Gray[x][y] = GrayLevel(Colors[x][y]);
    }
  }
}
