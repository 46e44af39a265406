#pragma once
// What one drawing of a metafile may cost. The picture box and the open
// dialog's preview draw on the window's thread at every paint, so a file
// must not hold the window however it is made: each kind of work has its
// limit, and what is left when one runs out is not drawn. The limits keep
// the worst file near 50 ms on a slow desktop, and lie far beyond what a
// real drawing needs at the sizes these views show.
#include <cstddef>

namespace qtface {

// Records looked at: even one that is not drawn is mapped and tested.
inline constexpr std::size_t kMaxDrawnRecords = 200'000;
// Points mapped to the device and cut to the visible area, halvings of
// curves and text advances included: tens of nanoseconds each.
inline constexpr std::size_t kMaxDrawnPoints = 100'000;
// Work handed to Qt's rasteriser, in device pixels: the length of every
// edge it fills or strokes (at least a few pixels an edge, more for a wide
// pen, whose outline goes round both sides and every join, and a few for
// each dash). Qt's antialiasing rasteriser costs tens of nanoseconds a pixel
// of edge, more where edges crowd.
inline constexpr std::size_t kMaxStrokeWork = 250'000;
// Characters drawn, a character larger than 64 pixels counting as the
// squares of 64 pixels it covers: each costs a glyph lookup, and a large one
// is filled as a path.
inline constexpr std::size_t kMaxGlyphs = 4'000;
// Fonts looked up: a face name the system does not know sends the font
// matcher through every installed font.
inline constexpr std::size_t kMaxFonts = 32;

class TDrawBudget {
 public:
  enum Kind { Records, Points, StrokeWork, Glyphs, Fonts, kKinds };

  // Takes `amount` of one kind; false, and nothing taken, when less is left.
  bool Take(Kind kind, std::size_t amount) {
    if (amount > left_[kind]) return false;
    left_[kind] -= amount;
    return true;
  }
  std::size_t Left(Kind kind) const { return left_[kind]; }

 private:
  std::size_t left_[kKinds] = {kMaxDrawnRecords, kMaxDrawnPoints, kMaxStrokeWork, kMaxGlyphs, kMaxFonts};
};

}  // namespace qtface
