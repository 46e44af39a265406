#include "qt/pictures/DrawStyle.h"

namespace qtface::drawing {

QColor ColorOf(pictures::TColor c, std::uint8_t alpha) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, alpha);
}

QTransform QtTransform(const metafile::TMetaTransform& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy); }

QImage ArgbImage(std::span<const pictures::TColor> pixels, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const pictures::TColor c =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      line[x] = qRgba(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                      static_cast<int>((c >> 16) & 0xFF), static_cast<int>(c >> 24));
    }
  }
  return image;
}

namespace {

QBrush PaintBrushOf(const metafile::TMetafile& metafile, const metafile::TMetaPaint& p,
                    const metafile::TMetaTransform& m) {
  QBrush brush;
  if (p.Kind == metafile::TMetaPaintKind::Image) {
    const QImage image = ArgbImage(metafile.PixelsOf(p), p.Width, p.Height);
    if (image.isNull()) return QBrush(Qt::NoBrush);
    brush = QBrush(image);
  } else {
    QGradientStops stops;
    for (const metafile::TMetaGradientStop& s : p.Stops) stops.append({s.At, ColorOf(s.Color, s.Alpha)});
    QGradient::Spread spread = QGradient::PadSpread;
    if (p.Repeat) spread = p.Mirror ? QGradient::ReflectSpread : QGradient::RepeatSpread;
    if (p.Kind == metafile::TMetaPaintKind::Linear) {
      QLinearGradient g(0, 0, 1, 0);
      g.setStops(stops);
      g.setSpread(spread);
      brush = QBrush(g);
    } else {
      QRadialGradient g(0, 0, 1);
      g.setStops(stops);
      brush = QBrush(g);
    }
  }
  brush.setTransform(QtTransform(p.Placement) * QtTransform(m));
  return brush;
}

}  // namespace

QBrush BrushOf(const metafile::TMetaBrush& b, const metafile::TMetafile& metafile, const metafile::TMetaTransform& m) {
  const QColor color = ColorOf(b.Color, b.Alpha);
  switch (b.Style) {
    case metafile::TMetaBrushStyle::Paint:
      return PaintBrushOf(metafile, metafile.PaintOf(b), m);
    case metafile::TMetaBrushStyle::Solid:
      return QBrush(color);
    case metafile::TMetaBrushStyle::Null:
      return QBrush(Qt::NoBrush);
    case metafile::TMetaBrushStyle::Pattern:
      return QBrush(color, Qt::Dense4Pattern);
    case metafile::TMetaBrushStyle::Hatched:
      break;
  }
  switch (b.Hatch) {
    case metafile::TMetaHatch::Horizontal:
      return QBrush(color, Qt::HorPattern);
    case metafile::TMetaHatch::Vertical:
      return QBrush(color, Qt::VerPattern);
    case metafile::TMetaHatch::ForwardDiagonal:
      return QBrush(color, Qt::FDiagPattern);
    case metafile::TMetaHatch::BackwardDiagonal:
      return QBrush(color, Qt::BDiagPattern);
    case metafile::TMetaHatch::Cross:
      return QBrush(color, Qt::CrossPattern);
    case metafile::TMetaHatch::DiagonalCross:
      return QBrush(color, Qt::DiagCrossPattern);
  }
  return QBrush(color);
}

QVector<qreal> DashesOf(metafile::TMetaPenStyle style) {
  switch (style) {
    case metafile::TMetaPenStyle::Dash:
      return {4, 2};
    case metafile::TMetaPenStyle::Dot:
      return {1, 2};
    case metafile::TMetaPenStyle::DashDot:
      return {4, 2, 1, 2};
    case metafile::TMetaPenStyle::DashDotDot:
      return {4, 2, 1, 2, 1, 2};
    default: return {};
  }
}

Qt::PenCapStyle CapOf(metafile::TMetaPenCap cap) {
  switch (cap) {
    case metafile::TMetaPenCap::Square:
      return Qt::SquareCap;
    case metafile::TMetaPenCap::Flat:
      return Qt::FlatCap;
    case metafile::TMetaPenCap::Round:
      break;
  }
  return Qt::RoundCap;
}

Qt::PenJoinStyle JoinOf(metafile::TMetaPenJoin join) {
  switch (join) {
    case metafile::TMetaPenJoin::Bevel:
      return Qt::BevelJoin;
    case metafile::TMetaPenJoin::Miter:
      return Qt::MiterJoin;
    case metafile::TMetaPenJoin::Round:
      break;
  }
  return Qt::RoundJoin;
}

// What a binary raster operation does to the destination, as Qt names it.
QPainter::CompositionMode ModeOfRop2(std::uint8_t rop2) {
  switch (rop2) {
    case metafile::kR2NotMergePen: return QPainter::RasterOp_NotSourceAndNotDestination;
    case metafile::kR2MaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case metafile::kR2NotCopyPen: return QPainter::RasterOp_NotSource;
    case metafile::kR2MaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case metafile::kR2Not: return QPainter::RasterOp_NotDestination;
    case metafile::kR2XorPen: return QPainter::RasterOp_SourceXorDestination;
    case metafile::kR2NotMaskPen: return QPainter::RasterOp_NotSourceOrNotDestination;
    case metafile::kR2MaskPen: return QPainter::RasterOp_SourceAndDestination;
    case metafile::kR2NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case metafile::kR2MergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case metafile::kR2MergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case metafile::kR2MergePen: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;  // kR2CopyPen; kR2Black and kR2White recolour the pen
  }
}

TBlitOp BlitOpOf(std::uint32_t rop, bool hasSource) {
  TBlitOp op;
  auto source = [&](QPainter::CompositionMode mode) {
    op.Source = hasSource;
    op.SourceMode = mode;
  };
  auto brush = [&](QPainter::CompositionMode mode, int colour = -1) {
    op.Brush = true;
    op.BrushMode = mode;
    op.Colour = colour;
  };
  switch (rop) {
    case 0x00CC0020: source(QPainter::CompositionMode_SourceOver); break;          // SRCCOPY
    case 0x00EE0086: source(QPainter::RasterOp_SourceOrDestination); break;        // SRCPAINT
    case 0x008800C6: source(QPainter::RasterOp_SourceAndDestination); break;       // SRCAND
    case 0x00660046: source(QPainter::RasterOp_SourceXorDestination); break;       // SRCINVERT
    case 0x00440328: source(QPainter::RasterOp_SourceAndNotDestination); break;    // SRCERASE
    case 0x00330008: source(QPainter::RasterOp_NotSource); break;                  // NOTSRCCOPY
    case 0x001100A6: source(QPainter::RasterOp_NotSourceAndNotDestination); break; // NOTSRCERASE
    case 0x00BB0226: source(QPainter::RasterOp_NotSourceOrDestination); break;     // MERGEPAINT
    case 0x00C000CA:                                                               // MERGECOPY: P and S
      source(QPainter::CompositionMode_SourceOver);
      if (hasSource) brush(QPainter::RasterOp_SourceAndDestination);
      break;
    case 0x00F00021: brush(QPainter::CompositionMode_SourceOver); break;     // PATCOPY
    case 0x005A0049: brush(QPainter::RasterOp_SourceXorDestination); break;  // PATINVERT
    case 0x00550009: brush(QPainter::RasterOp_NotDestination); break;        // DSTINVERT
    case 0x00000042: brush(QPainter::CompositionMode_SourceOver, 0x000000); break;  // BLACKNESS
    case 0x00FF0062: brush(QPainter::CompositionMode_SourceOver, 0xFFFFFF); break;  // WHITENESS
    case 0x00AA0029: break;  // the destination as it is
    default:
      // The other 240 combinations: the source as it is, when there is one.
      source(QPainter::CompositionMode_SourceOver);
      break;
  }
  return op;
}

}  // namespace qtface::drawing
