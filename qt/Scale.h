#pragma once
// From the layout's design pixels (120 per inch) to the screen's.
#include <QRect>
#include <cstdint>

#include "runtime/components/Components.h"

namespace qtface {

// Scales by the screen's logical resolution over the design's. Every
// coordinate and every size is rounded on its own to the nearest pixel, half
// away from zero, so a component keeps its rounded size wherever it sits and
// two components of one design size stay the same size on the screen (at 96
// dpi Button1's 263,464 112 x 32 becomes 210,371 90 x 26).
class TScreenScale {
 public:
  explicit TScreenScale(double logicalDpi) : dpi_(logicalDpi) {}

  double Dpi() const { return dpi_; }
  int Pixels(std::int32_t design) const;
  QRect Rect(const rt::TBounds& design) const;

 private:
  double dpi_;
};

}  // namespace qtface
