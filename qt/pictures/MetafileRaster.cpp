#include "qt/pictures/MetafileRaster.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "metafile/Metafile.h"
#include "qt/pictures/MetafilePainter.h"

namespace qtface {
namespace {

// Images kept: the picture box's and the preview's, of the last two pictures.
constexpr std::size_t kKeptImages = 4;
// The largest image drawn: 64 MiB at 4 bytes a pixel, more than a screen of
// any size shows.
constexpr qint64 kMaxImagePixels = qint64{1} << 24;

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

// Drawn on black and on white: a pixel the drawing covers comes out the same
// on both, and their difference is how much of the ground shows through, so
// the two give the drawing's colour and its coverage. Raster operations that
// cancel out (LibreOffice's gradients clipped by XOR) leave the ground.
QImage DrawOnTwoGrounds(const metafile::TMetafile& metafile, QSize size, const QRectF& target) {
  QImage black(size, QImage::Format_RGB32);
  QImage white(size, QImage::Format_RGB32);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  if (black.isNull() || white.isNull() || out.isNull()) return {};
  black.fill(Qt::black);
  white.fill(Qt::white);
  TDeadline deadline;
  std::size_t drawn = 0;
  {
    QPainter p(&black);
    drawn = PaintMetafile(p, metafile, target, deadline);
  }
  {
    // The same records on the second ground, however long they took on the first.
    TDeadline again;
    QPainter p(&white);
    PaintMetafile(p, metafile, target, again, drawn);
  }
  for (int y = 0; y < size.height(); ++y) {
    const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
    const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int channels[3][2] = {{qRed(b[x]), qRed(w[x])}, {qGreen(b[x]), qGreen(w[x])}, {qBlue(b[x]), qBlue(w[x])}};
      int alpha = 0;
      for (const auto& c : channels) alpha = std::max(alpha, std::clamp(255 - (c[1] - c[0]), 0, 255));
      o[x] = qRgba(std::min(qRed(b[x]), alpha), std::min(qGreen(b[x]), alpha), std::min(qBlue(b[x]), alpha), alpha);
    }
  }
  return out;
}

QImage Draw(const metafile::TMetafile& metafile, QSize size, const QRectF& target) {
  if (size.isEmpty() || qint64{size.width()} * size.height() > kMaxImagePixels) return {};
  if (CombinesBits(metafile)) return DrawOnTwoGrounds(metafile, size, target);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  TDeadline deadline;
  QPainter p(&image);
  PaintMetafile(p, metafile, target, deadline);
  return image;
}

}  // namespace

QImage MetafileImage(const metafile::TMetafile& metafile, QSize size, const QRectF& target) {
  std::vector<TKept>& kept = Kept();
  for (const TKept& k : kept)
    if (k.Serial == metafile.Serial() && k.Size == size && k.Target == target) return k.Image;
  QImage image = Draw(metafile, size, target);
  if (kept.size() >= kKeptImages) kept.erase(kept.begin());
  kept.push_back({metafile.Serial(), size, target, image});
  return image;
}

void ForgetMetafileImages() { Kept().clear(); }

}  // namespace qtface
