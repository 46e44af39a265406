#pragma once
// An icon picture: the entry of an icon file that the picture box shows.
#include <cstdint>
#include <vector>

#include "pictures/Graphic.h"

namespace pictures {

class TIcon final : public TGraphic {
 public:
  // Pixels row-major from the top row, as 0xAARRGGBB (not premultiplied).
  TIcon(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> argb)
      : width_(width), height_(height), argb_(std::move(argb)) {}

  TGraphicKind Kind() const override { return TGraphicKind::Icon; }
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  const std::vector<std::uint32_t>& Pixels() const { return argb_; }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint32_t> argb_;
};

}  // namespace pictures
