#include "qt/Scale.h"

#include <cmath>

namespace qtface {

int TScreenScale::Pixels(std::int32_t design) const {
  return static_cast<int>(std::lround(static_cast<double>(design) * dpi_ / rt::DESIGN_PPI));
}

QRect TScreenScale::Rect(const rt::TBounds& design) const {
  return QRect(Pixels(design.Left), Pixels(design.Top), Pixels(design.Width), Pixels(design.Height));
}

}  // namespace qtface
