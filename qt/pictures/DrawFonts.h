#pragma once
// The fonts of one drawing, each realised once for each description and
// size it is drawn at.
#include <QFont>
#include <map>
#include <string>

#include "metafile/Metafile.h"
#include "metafile/Budget.h"

class QPaintDevice;

namespace qtface::drawing {

struct TFontKey {
  std::u16string Face;
  int Pixels;
  bool CellHeight;
  int WidthPixels;
  int Weight;
  bool Italic, Underline, StrikeOut;
  auto operator<=>(const TFontKey&) const = default;
};

struct TRealisedFont {
  QFont Font;
  double Ascent = 0;
  double Descent = 0;
  double Height = 0;
  double Em = 0;  // the width taken for a character the file gives no advance for
};

class TFontCache {
 public:
  // The font `f` at the mapping's scales on `device`; null when the deadline
  // passed before a new one was realised.
  const TRealisedFont* Find(const metafile::TMetaFont& f, double yScale, double xScale, QPaintDevice* device,
                            metafile::TBudget& budget);

 private:
  std::map<TFontKey, TRealisedFont> fonts_;
};

}  // namespace qtface::drawing
