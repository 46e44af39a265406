// Bit-block transfers: a source bitmap, the brush, or both, combined with
// what lies under them.
#include <QImage>
#include <algorithm>
#include <QTransform>

#include "qt/pictures/DrawStyle.h"
#include "qt/pictures/MetafileDrawing.h"

namespace qtface::drawing {

bool TDrawing::Blit(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible) {
  const metafile::TMetaBlit& b = metafile_.BlitOf(r);
  const metafile::TMetaStyle& style = metafile_.StyleOf(r);
  const std::span<const TMetaPoint> p = metafile_.PointsOf(r);
  const TBlitOp op = BlitOpOf(b.Rop, b.HasSource);
  const QTransform qm = QtTransform(m);
  const QRectF dest(QPointF(p[0].X, p[0].Y), QPointF(p[1].X, p[1].Y));
  TExtent extent;
  for (QPointF corner : {dest.topLeft(), dest.topRight(), dest.bottomLeft(), dest.bottomRight()}) {
    const QPointF d = qm.map(corner);
    if (!Reasonable(d)) return true;
    extent.Add(d);
  }
  if (!extent.Meets(visible) || dest.width() == 0 || dest.height() == 0) return true;
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setPen(Qt::NoPen);
  if (op.Source) {
    const double sw = p[3].X;
    const double sh = p[3].Y;
    if (sw != 0 && sh != 0) {
      // GDI's bitmaps are opaque, but an alpha blend's source with its own
      // alpha is premultiplied, as AlphaBlend takes it: a colour above its
      // alpha is cut to it. GDI+'s bitmaps keep their alpha.
      QImage image = b.Alpha ? ArgbImage(metafile_.PixelsOf(b), b.Width, b.Height)
                             : QImage(b.Width, b.Height,
                                      b.SourceAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
      if (image.isNull()) return true;
      const std::span<const pictures::TColor> pixels = metafile_.PixelsOf(b);
      for (int y = 0; y < b.Height && !b.Alpha; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < b.Width; ++x) {
          const pictures::TColor c =
              pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.Width) + static_cast<std::size_t>(x)];
          const int a = b.SourceAlpha ? static_cast<int>(c >> 24) : 255;
          line[x] = qRgba(std::min(a, static_cast<int>(c & 0xFF)), std::min(a, static_cast<int>((c >> 8) & 0xFF)),
                          std::min(a, static_cast<int>((c >> 16) & 0xFF)), a);
        }
      }
      // The source rectangle onto the destination, mirrored when either has
      // a negative side.
      const double kx = dest.width() / sw;
      const double ky = dest.height() / sh;
      const QTransform place(kx, 0, 0, ky, dest.left() - p[2].X * kx, dest.top() - p[2].Y * ky);
      painter_.setTransform(place * qm);
      painter_.setRenderHint(QPainter::SmoothPixmapTransform, b.StretchMode == metafile::kHalftone);
      painter_.setCompositionMode(op.SourceMode);
      painter_.setOpacity(b.Opacity / 255.0);
      const QRectF source = QRectF(p[2].X, p[2].Y, sw, sh).normalized();
      painter_.drawImage(source, image, source);
      painter_.setOpacity(1);
    }
  }
  if (op.Brush) {
    painter_.setTransform(qm);
    painter_.setCompositionMode(op.BrushMode);
    std::optional<QBrush> brush = QBrush(ColorOf(static_cast<pictures::TColor>(op.Colour)));
    if (op.Colour < 0 && !(brush = BrushFor(style, qm, m))) return false;
    painter_.setBrush(*brush);
    painter_.drawRect(dest.normalized());
  }
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setTransform(QTransform());
  return true;
}

}  // namespace qtface::drawing
