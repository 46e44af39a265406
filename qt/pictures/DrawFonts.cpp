#include "qt/pictures/DrawFonts.h"

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>

namespace qtface::drawing {
namespace {

// GDI's size for a font that asks for none (12 points at the screen's
// resolution).
constexpr int kDefaultFontPixels = 16;
// Glyphs beyond this size are larger than any picture box shows, and each
// one would cost the glyph cache megabytes.
constexpr double kMaxFontPixels = 4096;

int RoundedPixels(double v, double most) { return static_cast<int>(std::lround(std::clamp(v, 1.0, most))); }

}  // namespace

const TRealisedFont* TFontCache::Find(const metafile::TMetaFont& f, double yScale, double xScale, QPaintDevice* device,
                                      metafile::TBudget& budget) {
  double pixels = std::fabs(f.Height) * yScale;
  if (f.Height == 0) pixels = kDefaultFontPixels;
  const TFontKey key{f.FaceName,
                     RoundedPixels(pixels, kMaxFontPixels),
                     f.Height > 0,
                     f.Width > 0 ? RoundedPixels(f.Width * xScale, 1e9) : 0,
                     std::clamp(f.Weight == 0 ? 400 : f.Weight, 1, 1000),
                     f.Italic,
                     f.Underline,
                     f.StrikeOut};
  if (auto found = fonts_.find(key); found != fonts_.end()) return &found->second;
  if (budget.Passed()) return nullptr;
  QFont font;
  if (!f.FaceName.empty())
    font.setFamily(QString::fromUtf16(f.FaceName.data(), static_cast<qsizetype>(f.FaceName.size())));
  font.setPixelSize(key.Pixels);
  if (key.CellHeight) {
    // A positive height is the cell (ascent plus descent), not the em.
    const double cell = QFontMetricsF(font).height();
    if (cell > 0) font.setPixelSize(RoundedPixels(pixels * font.pixelSize() / cell, kMaxFontPixels));
  }
  font.setWeight(static_cast<QFont::Weight>(key.Weight));
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  if (key.WidthPixels > 0) {
    const double natural = QFontMetricsF(font).averageCharWidth();
    if (natural > 0) font.setStretch(RoundedPixels(100 * f.Width * xScale / natural, 4000));
  }
  const QFontMetricsF metrics(font, device);
  TRealisedFont& realised = fonts_[key];
  realised.Font = font;
  realised.Ascent = metrics.ascent();
  realised.Descent = metrics.descent();
  realised.Height = metrics.height();
  realised.Em = std::max(1.0, metrics.averageCharWidth());
  return &realised;
}

}  // namespace qtface::drawing
