#pragma once
// The display list's pens, brushes, colours and raster operations as Qt
// names them.
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QVector>
#include <cstdint>
#include <span>

#include "metafile/Metafile.h"

namespace qtface::drawing {

QColor ColorOf(pictures::TColor c, std::uint8_t alpha = 255);
QTransform QtTransform(const metafile::TMetaTransform& m);
// `m` takes the logical units of the record the brush fills to the device:
// gradients and image tiles are laid out in them.
QBrush BrushOf(const metafile::TMetaBrush& b, const metafile::TMetafile& metafile, const metafile::TMetaTransform& m);
// Pixels whose high bytes are their opacities, top row first.
QImage ArgbImage(std::span<const pictures::TColor> pixels, int width, int height);
// The dash pattern of a style, in pen widths, as Qt draws it; empty for a
// solid line.
QVector<qreal> DashesOf(metafile::TMetaPenStyle style);
Qt::PenCapStyle CapOf(metafile::TMetaPenCap cap);
Qt::PenJoinStyle JoinOf(metafile::TMetaPenJoin join);
// What a binary raster operation does to the destination, as Qt names it.
QPainter::CompositionMode ModeOfRop2(std::uint8_t rop2);

// How a bit-block transfer combines its source (S), the brush (P) and the
// destination: in one or two of Qt's modes.
struct TBlitOp {
  bool Source = false;  // S is drawn, in SourceMode
  QPainter::CompositionMode SourceMode = QPainter::CompositionMode_SourceOver;
  bool Brush = false;  // then P (or a fixed colour) is filled, in BrushMode
  QPainter::CompositionMode BrushMode = QPainter::CompositionMode_SourceOver;
  int Colour = -1;  // the fill's fixed colour, 0x00BBGGRR, instead of P
};
TBlitOp BlitOpOf(std::uint32_t rop, bool hasSource);

}  // namespace qtface::drawing
