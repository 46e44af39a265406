#pragma once
// The ordinary picture the engine's floor is measured on
// (BM_PowerMethodFaceLike), and identification beside it (BM_Identify).
#include <cmath>
#include <cstdint>

// Something like the corner of a portrait: a bright oval on a darker
// background with a little texture; grey levels 0-255.
inline std::int32_t FaceLike(std::int32_t x, std::int32_t y) {
  const double dx = (x - 15.0) / 11.0;
  const double dy = (y - 17.0) / 14.0;
  const double inside = dx * dx + dy * dy;
  const double base = inside < 1.0 ? 200.0 - 60.0 * inside : 60.0 + 2.0 * y;
  const std::uint32_t texture = ((static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u)) % 16u;
  return static_cast<std::int32_t>(std::lround(base)) + static_cast<std::int32_t>(texture);
}
