// Pattern brushes: the brush's bitmap tiled in device pixels, as GDI tiles
// it, from the picture's top-left corner.
#include <QImage>

#include "qt/pictures/DrawStyle.h"
#include "qt/pictures/MetafileDrawing.h"

namespace qtface::drawing {

std::optional<QBrush> TDrawing::BrushFor(const metafile::TMetaStyle& style, const QTransform& painting,
                                        const metafile::TMetaTransform& m) {
  const metafile::TMetaPattern* pattern = metafile_.PatternOf(style.Brush);
  if (pattern == nullptr) return BrushOf(style.Brush, metafile_, m);
  // A monochrome pattern's set bits take the background colour, the others
  // the text colour.
  const pictures::TColor fore = pattern->Monochrome ? style.TextColor : 0;
  const pictures::TColor back = pattern->Monochrome ? style.BackColor : 0;
  const auto key = std::make_tuple(style.Brush.Pattern, fore, back);
  auto found = patterns_.find(key);
  if (found == patterns_.end()) {
    const auto pixels = static_cast<std::size_t>(pattern->Width) * static_cast<std::size_t>(pattern->Height);
    if (budget_.Passed() || !budget_.Charge(metafile::TBudgetPart::Pixels, pixels)) return std::nullopt;
    QImage image(pattern->Width, pattern->Height, QImage::Format_RGB32);
    const std::span<const pictures::TColor> colours = metafile_.PixelsOf(*pattern);
    for (int y = 0; y < pattern->Height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < pattern->Width; ++x) {
        pictures::TColor c = colours[static_cast<std::size_t>(y) * pattern->Width + x];
        if (pattern->Monochrome) c = c == 0 ? fore : back;
        row[x] = ColorOf(c).rgb();
      }
    }
    found = patterns_.emplace(key, std::move(image)).first;
  }
  QBrush brush(found->second);
  // The painter's transform is undone, so that a pixel of the pattern is a
  // pixel of the device.
  brush.setTransform(QTransform::fromTranslate(corner_.x(), corner_.y()) * painting.inverted());
  return brush;
}

}  // namespace qtface::drawing
