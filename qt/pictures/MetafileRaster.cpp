#include "qt/pictures/MetafileRaster.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "metafile/Metafile.h"
#include "qt/pictures/MetafileDrawing.h"
#include "qt/pictures/MetafilePainter.h"

namespace qtface {
namespace {

// Images kept: the picture box's and the preview's, of the last two pictures.
constexpr std::size_t kKeptImages = 4;

struct TKept {
  std::uint64_t Serial;
  QSize Size;
  QRectF Target;
  QImage Image;
};

std::vector<TKept>& Kept() {
  static std::vector<TKept> kept;
  return kept;
}

std::size_t PixelsOf(QSize size) { return static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()); }

// Drawn on black and on white: a pixel the drawing covers comes out the same
// on both, and their difference is how much of the ground shows through, so
// the two give the drawing's colour and its coverage. Raster operations that
// cancel out (LibreOffice's gradients clipped by XOR) leave the ground. The
// two grounds take turns record by record under the one budget, so that
// where it runs out both hold the same records.
QImage DrawOnTwoGrounds(const metafile::TMetafile& metafile, QSize size, const QRectF& target,
                        metafile::TBudget& budget) {
  if (!budget.Charge(metafile::TBudgetPart::Pixels, 2 * PixelsOf(size))) return {};
  QImage black(size, QImage::Format_RGB32);
  QImage white(size, QImage::Format_RGB32);
  if (black.isNull() || white.isNull()) return {};
  black.fill(Qt::black);
  white.fill(Qt::white);
  {
    QPainter onBlack(&black);
    QPainter onWhite(&white);
    drawing::TDrawing first(onBlack, metafile, budget, metafile.Records().size());
    drawing::TDrawing second(onWhite, metafile, budget, metafile.Records().size());
    if (first.Begin(target) && second.Begin(target))
      for (std::size_t i = 0; i < metafile.Records().size(); ++i)
        if (!first.Record(i) || !second.Record(i)) break;
  }
  // The result takes the black ground's place, pixel by pixel.
  for (int y = 0; y < size.height(); ++y) {
    auto* b = reinterpret_cast<QRgb*>(black.scanLine(y));
    const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int channels[3][2] = {{qRed(b[x]), qRed(w[x])}, {qGreen(b[x]), qGreen(w[x])}, {qBlue(b[x]), qBlue(w[x])}};
      int alpha = 0;
      for (const auto& c : channels) alpha = std::max(alpha, std::clamp(255 - (c[1] - c[0]), 0, 255));
      b[x] = qRgba(std::min(qRed(b[x]), alpha), std::min(qGreen(b[x]), alpha), std::min(qBlue(b[x]), alpha), alpha);
    }
  }
  black.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  return black;
}

}  // namespace

QImage DrawMetafile(const metafile::TMetafile& metafile, QSize size, const QRectF& target, metafile::TBudget& budget) {
  if (size.isEmpty()) return {};
  if (CombinesBits(metafile)) return DrawOnTwoGrounds(metafile, size, target, budget);
  if (!budget.Charge(metafile::TBudgetPart::Pixels, PixelsOf(size))) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter p(&image);
  PaintMetafile(p, metafile, target, budget);
  return image;
}

QImage MetafileImage(const metafile::TMetafile& metafile, QSize size, const QRectF& target, std::stop_token stop) {
  std::vector<TKept>& kept = Kept();
  for (const TKept& k : kept)
    if (k.Serial == metafile.Serial() && k.Size == size && k.Target == target) return k.Image;
  metafile::TBudget budget({}, stop);
  QImage image = DrawMetafile(metafile, size, target, budget);
  if (stop.stop_requested()) return image;
  if (kept.size() >= kKeptImages) kept.erase(kept.begin());
  kept.push_back({metafile.Serial(), size, target, image});
  return image;
}

void ForgetMetafileImages() { Kept().clear(); }

}  // namespace qtface
