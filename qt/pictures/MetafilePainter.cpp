#include "qt/pictures/MetafilePainter.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <numbers>
#include <vector>

#include "metafile/Metafile.h"
#include "qt/pictures/ClipGeometry.h"
#include "qt/pictures/DrawDeadline.h"

namespace {

using metafile::TMetafile;
using metafile::TMetaPoint;
using metafile::TMetaRecord;
using metafile::TMetaTransform;
using qtface::TDeadline;
using qtface::TFigure;

// Device coordinates beyond this are no drawing anyone sees, and cutting an
// edge that long to the visible area would lose the pixel in rounding.
constexpr double kMaxDeviceCoordinate = 1e12;
// GDI's size for a font that asks for none (12 points at the screen's
// resolution).
constexpr int kDefaultFontPixels = 16;
// GDI's default miter limit.
constexpr double kMiterLimit = 10;
// Glyphs beyond this size are larger than any picture box shows, and each
// one would cost the glyph cache megabytes.
constexpr double kMaxFontPixels = 4096;
// A fill is cut this far outside the visible area, so that its antialiased
// border pixels come out as they would uncut.
constexpr double kFillMargin = 2;
// Points of a cut shape nearer than this to the one before are dropped: a
// polygon of a million points in a small picture costs what its outline does.
constexpr double kSimplifyTolerance = 0.25;
// Edges crossing a row of the visible area, on the average, beyond which a
// fill is drawn without antialiasing. Qt's antialiasing rasteriser keeps
// each row's pixels in a list it searches for every edge, so crowded edges
// cost the square of their number; where dozens cross every pixel, smoothing
// shows nothing anyway.
constexpr double kCrowdedEdges = 16;
// Runs of a stroke handed to Qt at a time.
constexpr std::size_t kPiecesPerBatch = 64;
// Halvings of curves in one shape: past them the rest of its curves become
// chords. A million is tens of milliseconds, and far more than any curve
// in view needs.
constexpr std::size_t kMaxCurveSteps = 1'000'000;
// A dashed outline of more dashes than this in view is drawn solid: at that
// density it looks solid anyway.
constexpr double kMaxDashes = 20'000;
// Clips kept combined, for records that take turns between a few.
constexpr std::size_t kKeptClips = 8;
// GDI's SetROP2 modes that draw in a fixed colour or not at all.
constexpr std::uint8_t kR2Black = 1;
constexpr std::uint8_t kR2Nop = 11;
constexpr std::uint8_t kR2White = 16;

int RoundedPixels(double v, double most) { return static_cast<int>(std::lround(std::clamp(v, 1.0, most))); }

QColor ColorOf(pictures::TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QTransform QtTransform(const TMetaTransform& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy); }

QPointF Device(const TMetaTransform& m, TMetaPoint p) {
  const TMetaPoint d = m.Map(p);
  return {d.X, d.Y};
}

bool Reasonable(QPointF d) {
  return std::isfinite(d.x()) && std::isfinite(d.y()) && std::fabs(d.x()) < kMaxDeviceCoordinate &&
         std::fabs(d.y()) < kMaxDeviceCoordinate;
}

QRectF Normalized(const metafile::TMetaRect& b) {
  return QRectF(QPointF(b.Left, b.Top), QPointF(b.Right, b.Bottom)).normalized();
}

QBrush BrushOf(const metafile::TMetaBrush& b) {
  const QColor color = ColorOf(b.Color);
  switch (b.Style) {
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

// The dash pattern of a style, in pen widths, as Qt draws it; empty for a
// solid line.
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
    case 2: return QPainter::RasterOp_NotSourceAndNotDestination;  // R2_NOTMERGEPEN
    case 3: return QPainter::RasterOp_NotSourceAndDestination;     // R2_MASKNOTPEN
    case 4: return QPainter::RasterOp_NotSource;                   // R2_NOTCOPYPEN
    case 5: return QPainter::RasterOp_SourceAndNotDestination;     // R2_MASKPENNOT
    case 6: return QPainter::RasterOp_NotDestination;              // R2_NOT
    case 7: return QPainter::RasterOp_SourceXorDestination;        // R2_XORPEN
    case 8: return QPainter::RasterOp_NotSourceOrNotDestination;   // R2_NOTMASKPEN
    case 9: return QPainter::RasterOp_SourceAndDestination;        // R2_MASKPEN
    case 10: return QPainter::RasterOp_NotSourceXorDestination;    // R2_NOTXORPEN
    case 12: return QPainter::RasterOp_NotSourceOrDestination;     // R2_MERGENOTPEN
    case 14: return QPainter::RasterOp_SourceOrNotDestination;     // R2_MERGEPENNOT
    case 15: return QPainter::RasterOp_SourceOrDestination;        // R2_MERGEPEN
    default: return QPainter::CompositionMode_SourceOver;          // R2_COPYPEN, R2_BLACK, R2_WHITE
  }
}

// How a bit-block transfer combines its source (S), the brush (P) and the
// destination: in one or two of Qt's modes.
struct TBlitOp {
  bool Source = false;  // S is drawn, in SourceMode
  QPainter::CompositionMode SourceMode = QPainter::CompositionMode_SourceOver;
  bool Brush = false;  // then P (or a fixed colour) is filled, in BrushMode
  QPainter::CompositionMode BrushMode = QPainter::CompositionMode_SourceOver;
  int Colour = -1;  // the fill's fixed colour, 0x00BBGGRR, instead of P
};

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

// The extent of points, and whether it reaches a rectangle.
struct TExtent {
  double Left = 1e300, Top = 1e300, Right = -1e300, Bottom = -1e300;
  void Add(QPointF p) {
    Left = std::min(Left, p.x());
    Top = std::min(Top, p.y());
    Right = std::max(Right, p.x());
    Bottom = std::max(Bottom, p.y());
  }
  bool Meets(const QRectF& r) const {
    return Right >= r.left() && Left <= r.right() && Bottom >= r.top() && Top <= r.bottom();
  }
};

// A font of the drawing, realised once for each description and size.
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

class TDrawing {
 public:
  TDrawing(QPainter& painter, const TMetafile& metafile, TDeadline& deadline, std::size_t records)
      : painter_(painter), metafile_(metafile), deadline_(deadline), records_(records) {}
  // Returns the records drawn: all, unless the time ran out.
  std::size_t Run(const QRectF& target);

 private:
  // Each returns false when the time ran out: nothing more is drawn.
  bool Shape(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible);
  bool Text(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible);
  bool Blit(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible);
  // The clip `index` in device pixels, `toDevice` taking picture units there.
  const QRegion& ClipRegion(std::uint32_t index, const TMetaTransform& toDevice, const QRect& everything);
  bool Fill(const std::vector<TFigure>& figures, Qt::FillRule rule, const QRectF& clip, const QBrush& brush);
  // The outline is cut to `clip`; a wide pen's own outline, filled, to `fillClip`.
  bool Stroke(const std::vector<TFigure>& figures, const metafile::TMetaStyle& style, double width, double scale,
              const QRectF& clip, const QRectF& fillClip);
  // Fills a wide pen's outline, cut to `clip`.
  bool FillOutline(const QPainterPath& outline, const QColor& colour, const QRectF& clip);
  const TRealisedFont* Font(const metafile::TMetaFont& f, double yScale, double xScale);

  QPainter& painter_;
  const TMetafile& metafile_;
  TDeadline& deadline_;
  std::size_t records_;
  std::map<TFontKey, TRealisedFont> fonts_;
  std::vector<std::pair<std::uint32_t, QRegion>> clips_;
  int exact_ = 0;  // drawing with a raster operation: no point is dropped
};

bool TDrawing::Fill(const std::vector<TFigure>& figures, Qt::FillRule rule, const QRectF& clip, const QBrush& brush) {
  QPainterPath path;
  path.setFillRule(rule);
  double length = 0;
  std::vector<QPolygonF> polygons;
  for (const TFigure& figure : figures) {
    QPolygonF polygon = qtface::ClipPolygon(figure.Points, clip);
    // Combined bits must fall on the same pixels as the shape beside them:
    // a raster operation keeps every point.
    if (exact_ == 0) qtface::Simplify(polygon, kSimplifyTolerance);
    if (polygon.size() < 3) continue;
    length += qtface::Length(polygon, true);
    polygons.push_back(std::move(polygon));
  }
  if (polygons.empty()) return true;
  painter_.setPen(Qt::NoPen);
  if (length / std::max(1.0, clip.height()) > kCrowdedEdges * kCrowdedEdges) {
    // So crowded that smoothing shows nothing and Qt's rasteriser would take
    // seconds: the covered pixels, found row by row, are filled instead.
    QRegion covered;
    if (!qtface::CoveredPixels(polygons, rule, clip.toAlignedRect(), deadline_, covered)) return false;
    painter_.save();
    painter_.setClipRegion(covered, Qt::IntersectClip);
    painter_.fillRect(covered.boundingRect(), brush);
    painter_.restore();
    return true;
  }
  for (const QPolygonF& polygon : polygons) {
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  const bool crowded = length / std::max(1.0, clip.height()) > kCrowdedEdges;
  const bool smooth = painter_.testRenderHint(QPainter::Antialiasing);
  if (crowded) painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setBrush(brush);
  painter_.drawPath(path);
  painter_.setRenderHint(QPainter::Antialiasing, smooth);
  return true;
}

// Feeds a path's figures to the builder, curves as curves.
void AddPath(qtface::TFigureBuilder& builder, const QPainterPath& path) {
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      builder.MoveTo(e);
    } else if (e.isLineTo()) {
      builder.LineTo(e);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      builder.CubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
      i += 2;
    }
  }
}

bool TDrawing::FillOutline(const QPainterPath& outline, const QColor& colour, const QRectF& clip) {
  std::vector<TFigure> figures;
  qtface::TFigureBuilder builder(clip, figures, kMaxCurveSteps);
  AddPath(builder, outline);
  builder.Finish();
  return Fill(figures, Qt::WindingFill, clip, QBrush(colour));
}

bool TDrawing::Stroke(const std::vector<TFigure>& figures, const metafile::TMetaStyle& style, double width,
                      double scale, const QRectF& clip, const QRectF& fillClip) {
  const metafile::TMetaPen& p = style.Pen;
  // A pen thinner than a device pixel is drawn one pixel wide.
  const bool cosmetic = width <= 1;
  const double unit = cosmetic ? 1 : width;
  QVector<qreal> dashes = DashesOf(p.Style);
  if (p.Style == metafile::TMetaPenStyle::User) {
    // Lengths in logical units, or pixels for a one-pixel pen; Qt wants them
    // in pen widths, and in pairs: an odd list repeats to make them.
    const double toUnits = (p.Width > 0 ? scale : 1) / unit;
    for (double d : p.Dashes) dashes.push_back(std::max(d * toUnits, 1e-3));
    if (dashes.size() % 2 != 0) dashes += QVector<qreal>(dashes);
  }

  struct TPiece {
    QPainterPath Path;
    double Start;
    double Length;
  };
  std::vector<TPiece> pieces;
  double length = 0;
  std::vector<qtface::TRun> runs;
  for (const TFigure& figure : figures) {
    runs.clear();
    bool whole = false;
    qtface::ClipOutline(figure, clip, runs, whole);
    for (qtface::TRun& run : runs) {
      if (exact_ == 0) qtface::Simplify(run.Points, kSimplifyTolerance);
      const bool closed = whole && figure.Closed;
      TPiece piece{QPainterPath(), run.Start, qtface::Length(run.Points, closed)};
      piece.Path.addPolygon(run.Points);
      if (closed) piece.Path.closeSubpath();
      length += piece.Length;
      pieces.push_back(std::move(piece));
    }
  }
  if (pieces.empty()) return true;
  double period = 0;
  for (qreal d : dashes) period += d * unit;
  if (!dashes.isEmpty() && length / period > kMaxDashes) dashes.clear();

  QPen pen(ColorOf(p.Color));
  pen.setCosmetic(true);
  pen.setWidthF(1);
  pen.setCapStyle(CapOf(p.Cap));
  pen.setJoinStyle(JoinOf(p.Join));
  pen.setMiterLimit(kMiterLimit);
  if (!dashes.isEmpty()) pen.setDashPattern(dashes);
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(CapOf(p.Cap));
  stroker.setJoinStyle(JoinOf(p.Join));
  stroker.setMiterLimit(kMiterLimit);

  // In batches, so that a stroke beyond what is left of the budget is drawn
  // as far as the budget goes.
  for (std::size_t from = 0; from < pieces.size(); from += kPiecesPerBatch) {
    const std::size_t to = std::min(pieces.size(), from + kPiecesPerBatch);
    if (deadline_.Passed()) return false;
    if (cosmetic) {
      // Qt's own stroker draws one-pixel lines quickly and exactly; each run
      // keeps the dash pattern where it stood on the whole outline.
      painter_.setBrush(Qt::NoBrush);
      if (dashes.isEmpty()) {
        QPainterPath all;
        for (std::size_t i = from; i < to; ++i) all.addPath(pieces[i].Path);
        painter_.setPen(pen);
        painter_.drawPath(all);
        continue;
      }
      for (std::size_t i = from; i < to; ++i) {
        pen.setDashOffset(pieces[i].Start / unit);
        painter_.setPen(pen);
        painter_.drawPath(pieces[i].Path);
      }
      continue;
    }
    // A wider pen becomes its outline, cut to what can be seen and filled:
    // a pen a million pixels wide costs what the visible part of its outline
    // does.
    if (dashes.isEmpty() || style.OpaqueBackground) {
      QPainterPath all;
      for (std::size_t i = from; i < to; ++i) all.addPath(pieces[i].Path);
      stroker.setDashPattern(Qt::SolidLine);
      if (!FillOutline(stroker.createStroke(all), ColorOf(dashes.isEmpty() ? p.Color : style.BackColor), fillClip))
        return false;
    }
    if (!dashes.isEmpty()) {
      QPainterPath dashed;
      stroker.setDashPattern(dashes);
      for (std::size_t i = from; i < to; ++i) {
        stroker.setDashOffset(pieces[i].Start / unit);
        dashed.addPath(stroker.createStroke(pieces[i].Path));
      }
      if (!FillOutline(dashed, ColorOf(p.Color), fillClip)) return false;
    }
  }
  return true;
}

bool TDrawing::Shape(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible) {
  metafile::TMetaStyle style = metafile_.StyleOf(r);
  if (style.Rop2 == kR2Nop) return true;
  if (style.Rop2 == kR2Black || style.Rop2 == kR2White) {
    style.Pen.Color = style.Brush.Color = style.Rop2 == kR2Black ? 0x000000 : 0xFFFFFF;
    if (style.Brush.Style != metafile::TMetaBrushStyle::Null) style.Brush.Style = metafile::TMetaBrushStyle::Solid;
  }
  const std::span<const TMetaPoint> points = metafile_.PointsOf(r);
  const bool fill = r.Fill && style.Brush.Style != metafile::TMetaBrushStyle::Null;
  const bool stroke = r.Stroke && style.Pen.Style != metafile::TMetaPenStyle::Null;
  const double scale = std::sqrt(std::fabs(m.M11 * m.M22 - m.M12 * m.M21));
  const double width = style.Pen.Width * scale;
  const double penWidth = width <= 1 ? 1 : width;
  // How far outside the visible area the pen still paints in it: half its
  // width, a miter's length at the sharpest joins, and the antialiasing.
  const double reach =
      penWidth / 2 * (style.Pen.Join == metafile::TMetaPenJoin::Miter ? kMiterLimit : std::numbers::sqrt2) +
      kFillMargin;
  const QRectF fillClip = visible.adjusted(-kFillMargin, -kFillMargin, kFillMargin, kFillMargin);
  // What is kept of the shape: all that the pen or, without one, the fill reaches.
  const QRectF strokeClip = stroke ? visible.adjusted(-reach, -reach, reach, reach) : fillClip;

  // Mapped to the device first, so that a shape outside the visible area
  // costs no more than that.
  const QTransform qm = QtTransform(m);
  TExtent extent;
  std::vector<QPointF> device;
  QRectF box;
  if (r.Kind == metafile::TMetaRecordKind::Path) {
    device.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      device[i] = Device(m, points[i]);
      if (!Reasonable(device[i])) return true;
      extent.Add(device[i]);
    }
  } else {
    box = Normalized(metafile_.BoxOf(r));
    for (QPointF corner : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
      device.push_back(qm.map(corner));
      if (!Reasonable(device.back())) return true;
      extent.Add(device.back());
    }
  }
  if (!extent.Meets(strokeClip)) return true;

  std::vector<TFigure> figures;
  qtface::TFigureBuilder builder(strokeClip, figures, kMaxCurveSteps);
  switch (r.Kind) {
    case metafile::TMetaRecordKind::Rectangle:
      builder.MoveTo(device[0]);
      for (int i = 1; i < 4; ++i) builder.LineTo(device[static_cast<std::size_t>(i)]);
      builder.Close();
      break;
    case metafile::TMetaRecordKind::Ellipse:
    case metafile::TMetaRecordKind::RoundRect: {
      QPainterPath path;
      if (r.Kind == metafile::TMetaRecordKind::Ellipse) {
        path.addEllipse(box);
      } else {
        const TMetaPoint corner = metafile_.CornerOf(r);
        path.addRoundedRect(box, std::fabs(corner.X) / 2, std::fabs(corner.Y) / 2);
      }
      AddPath(builder, qm.map(path));
      builder.Close();
      break;
    }
    case metafile::TMetaRecordKind::Path: {
      std::size_t at = 0;
      for (metafile::TMetaVerb verb : metafile_.VerbsOf(r)) {
        switch (verb) {
          case metafile::TMetaVerb::MoveTo:
            if (at < device.size()) builder.MoveTo(device[at++]);
            break;
          case metafile::TMetaVerb::LineTo:
            if (at < device.size()) builder.LineTo(device[at++]);
            break;
          case metafile::TMetaVerb::CubicTo:
            if (device.size() - at < 3) {
              at = device.size();
              break;
            }
            builder.CubicTo(device[at], device[at + 1], device[at + 2]);
            at += 3;
            break;
          case metafile::TMetaVerb::Close:
            builder.Close();
            break;
        }
      }
      break;
    }
    case metafile::TMetaRecordKind::Text:
    case metafile::TMetaRecordKind::Blit:
      return true;
  }
  builder.Finish();
  if (figures.empty()) return true;
  painter_.setBackgroundMode(style.OpaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(ColorOf(style.BackColor));
  // A raster operation combines bits: smoothed edges would leave a trace
  // where two passes of one shape should cancel out.
  const QPainter::CompositionMode mode = ModeOfRop2(style.Rop2);
  const bool combined = mode != QPainter::CompositionMode_SourceOver;
  if (combined) {
    painter_.setCompositionMode(mode);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    ++exact_;
  }
  const Qt::FillRule rule = style.FillRule == metafile::TMetaFillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill;
  bool more = !fill || Fill(figures, rule, fillClip, BrushOf(style.Brush));
  more = more && (!stroke || Stroke(figures, style, width, scale, strokeClip, fillClip));
  if (combined) {
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    --exact_;
  }
  return more;
}

const TRealisedFont* TDrawing::Font(const metafile::TMetaFont& f, double yScale, double xScale) {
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
  if (deadline_.Passed()) return nullptr;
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
  const QFontMetricsF metrics(font, painter_.device());
  TRealisedFont& realised = fonts_[key];
  realised.Font = font;
  realised.Ascent = metrics.ascent();
  realised.Descent = metrics.descent();
  realised.Height = metrics.height();
  realised.Em = std::max(1.0, metrics.averageCharWidth());
  return &realised;
}

bool TDrawing::Text(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible) {
  const metafile::TMetaStyle& style = metafile_.StyleOf(r);
  const std::u16string_view chars = metafile_.TextOf(r);
  const std::span<const double> advances = metafile_.AdvancesOf(r);
  const QPointF o = Device(m, metafile_.OriginOf(r));
  if (!Reasonable(o)) return true;
  const QTransform qm = QtTransform(m);
  if (r.FillTextBox) {
    const QRectF box = Normalized(metafile_.TextBoxOf(r));
    std::vector<TFigure> figures(1);
    figures[0].Points = qm.map(QPolygonF(box));
    figures[0].Closed = true;
    if (std::all_of(figures[0].Points.begin(), figures[0].Points.end(), [](QPointF p) { return Reasonable(p); })) {
      painter_.setBackgroundMode(Qt::TransparentMode);
      const QRectF clip = visible.adjusted(-kFillMargin, -kFillMargin, kFillMargin, kFillMargin);
      if (!Fill(figures, Qt::OddEvenFill, clip, QBrush(ColorOf(style.BackColor)))) return false;
    }
  }
  if (chars.empty()) return true;

  // Text stands upright in device space whatever the mapping; the mapping
  // places it and sizes it.
  const metafile::TMetaFont& metaFont = metafile_.FontOf(r);
  const double xScale = std::hypot(m.M11, m.M12);
  const double yScale = std::hypot(m.M21, m.M22);
  const TRealisedFont* font = Font(metaFont, yScale, xScale);
  if (font == nullptr) return false;
  const QString text = QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size()));

  // The visible area in the text's own frame: origin at the reference point,
  // x along the baseline.
  QTransform toText;
  toText.rotate(metaFont.Escapement / 10.0);
  toText.translate(-o.x(), -o.y());
  const QRectF seen = toText.mapRect(visible);

  std::vector<double> offsets;  // x of each UTF-16 unit along the baseline, when the file spaces them
  double width = 0;
  if (!advances.empty()) {
    offsets.reserve(advances.size());
    for (double a : advances) {
      offsets.push_back(width);
      width += a * xScale;
    }
  } else {
    // Laying out and drawing the whole string costs its length.
    if (deadline_.Passed()) return false;
    width = QFontMetricsF(font->Font, painter_.device()).horizontalAdvance(text);
  }
  double x = 0;
  if (r.HAlign == metafile::TMetaHAlign::Center) x = -width / 2;
  if (r.HAlign == metafile::TMetaHAlign::Right) x = -width;
  double baseline = 0;
  if (r.VAlign == metafile::TMetaVAlign::Top) baseline = font->Ascent;
  if (r.VAlign == metafile::TMetaVAlign::Bottom) baseline = -font->Descent;
  const double top = baseline - font->Ascent;
  const double bottom = baseline + font->Descent;
  const double slack = font->Height;  // italics and overhangs
  if (bottom + slack < seen.top() || top - slack > seen.bottom()) return true;
  const double left = std::min(x, x + width);
  const double right = std::max(x, x + width);
  if (right + slack < seen.left() || left - slack > seen.right()) return true;

  painter_.save();
  if (r.ClipToTextBox) {
    painter_.setTransform(qm);
    painter_.setClipRect(Normalized(metafile_.TextBoxOf(r)), Qt::IntersectClip);
  }
  painter_.resetTransform();
  painter_.translate(o);
  painter_.rotate(-metaFont.Escapement / 10.0);
  if (style.OpaqueBackground)
    painter_.fillRect(QRectF(left, top, right - left, font->Height), ColorOf(style.BackColor));
  painter_.setFont(font->Font);
  painter_.setPen(ColorOf(style.TextColor));
  // The cells were filled above when the text's own mode is opaque; a mode
  // left behind by a shape is not the text's.
  painter_.setBackgroundMode(Qt::TransparentMode);
  bool ok = true;
  if (offsets.empty()) {
    painter_.drawText(QPointF(x, baseline), text);
  } else {
    for (qsizetype i = 0; i < text.size(); ++i) {
      qsizetype n = 1;
      if (text[i].isHighSurrogate() && i + 1 < text.size()) n = 2;
      // Characters of no advance after one that has it were one cluster to
      // the writer (LibreOffice gives a ligature's width to its first
      // character and 0 to the rest): drawn as one string, shaped alike.
      while (i + n < text.size() && advances[static_cast<std::size_t>(i)] != 0 &&
             advances[static_cast<std::size_t>(i + n)] == 0)
        ++n;
      const double at = x + offsets[static_cast<std::size_t>(i)];
      const double reach = std::max(std::fabs(advances[static_cast<std::size_t>(i)] * xScale), font->Em) + slack;
      if (at + reach >= seen.left() && at - slack <= seen.right()) {
        if (deadline_.Passed()) {
          ok = false;
          break;
        }
        painter_.drawText(QPointF(at, baseline), text.mid(i, n));
      }
      i += n - 1;
    }
  }
  painter_.restore();
  return ok;
}

// A path of picture units in device pixels; empty when a point is beyond reason.
QPainterPath DevicePath(const TMetafile& metafile, const metafile::TMetaClip& c, const TMetaTransform& toDevice) {
  QPainterPath path;
  path.setFillRule(c.FillRule == metafile::TMetaFillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill);
  const std::span<const TMetaPoint> points = metafile.PointsOf(c);
  std::size_t at = 0;
  auto next = [&](QPointF& p) {
    if (at >= points.size()) return false;
    p = Device(toDevice, points[at++]);
    return Reasonable(p);
  };
  QPointF a, b, e;
  for (metafile::TMetaVerb verb : metafile.VerbsOf(c)) {
    switch (verb) {
      case metafile::TMetaVerb::MoveTo:
        if (!next(a)) return {};
        path.moveTo(a);
        break;
      case metafile::TMetaVerb::LineTo:
        if (!next(a)) return {};
        path.lineTo(a);
        break;
      case metafile::TMetaVerb::CubicTo:
        if (!next(a) || !next(b) || !next(e)) return {};
        path.cubicTo(a, b, e);
        break;
      case metafile::TMetaVerb::Close:
        path.closeSubpath();
        break;
    }
  }
  return path;
}

// The pixels a path fills within `everything`, as a region: the path is
// rasterised there without smoothing and read back row by row, so that a
// clip costs the pixels it covers whatever its shape.
QRegion RegionOf(const QPainterPath& path, const QRect& everything) {
  if (path.isEmpty()) return {};
  if (path.elementCount() == 5 || path.elementCount() == 4) {
    // A rectangle along the axes, as most clips are: exact and at no cost.
    const QRectF box = path.boundingRect();
    bool axisAligned = true;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPointF p = path.elementAt(i);
      axisAligned = axisAligned && (p.x() == box.left() || p.x() == box.right()) &&
                    (p.y() == box.top() || p.y() == box.bottom()) && !path.elementAt(i).isCurveTo();
    }
    if (axisAligned) {
      const QRect pixels(QPoint(static_cast<int>(std::lround(std::clamp(box.left(), -1e9, 1e9))),
                                static_cast<int>(std::lround(std::clamp(box.top(), -1e9, 1e9)))),
                         QPoint(static_cast<int>(std::lround(std::clamp(box.right(), -1e9, 1e9))) - 1,
                                static_cast<int>(std::lround(std::clamp(box.bottom(), -1e9, 1e9))) - 1));
      return QRegion(pixels.intersected(everything));
    }
  }
  QImage mask(everything.size(), QImage::Format_Grayscale8);
  if (mask.isNull()) return {};
  mask.fill(0);
  {
    QPainter p(&mask);
    p.translate(-everything.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
  }
  std::vector<QRect> spans;
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < mask.width();) {
      if (row[x] < 128) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < mask.width() && row[x] >= 128) ++x;
      spans.emplace_back(everything.left() + from, everything.top() + y, x - from, 1);
    }
  }
  QRegion region;
  region.setRects(spans.data(), static_cast<int>(spans.size()));
  return region;
}

const QRegion& TDrawing::ClipRegion(std::uint32_t index, const TMetaTransform& toDevice, const QRect& everything) {
  for (const auto& [kept, region] : clips_)
    if (kept == index) return region;
  // The steps back to the one that starts afresh, then each in turn.
  std::vector<const metafile::TMetaClip*> steps;
  for (std::uint32_t at = index; at != 0;) {
    const metafile::TMetaClip& c = metafile_.Clips().at(at);
    steps.push_back(&c);
    if (c.Mode == metafile::TRegionMode::Copy) break;
    at = c.Parent;
  }
  QRegion region(everything);
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const QRegion shape = RegionOf(DevicePath(metafile_, **it, toDevice), everything);
    switch ((*it)->Mode) {
      case metafile::TRegionMode::And:
        region &= shape;
        break;
      case metafile::TRegionMode::Or:
        region |= shape;
        break;
      case metafile::TRegionMode::Xor:
        region ^= shape;
        break;
      case metafile::TRegionMode::Diff:
        region -= shape;
        break;
      case metafile::TRegionMode::Copy:
        region = shape;
        break;
    }
  }
  if (clips_.size() >= kKeptClips) clips_.erase(clips_.begin());
  clips_.emplace_back(index, std::move(region));
  return clips_.back().second;
}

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
      QImage image(b.Width, b.Height, QImage::Format_RGB32);
      if (image.isNull()) return true;
      const std::span<const pictures::TColor> pixels = metafile_.PixelsOf(b);
      for (int y = 0; y < b.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < b.Width; ++x) {
          const pictures::TColor c =
              pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.Width) + static_cast<std::size_t>(x)];
          line[x] = qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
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
      const QRectF source = QRectF(p[2].X, p[2].Y, sw, sh).normalized();
      painter_.drawImage(source, image, source);
    }
  }
  if (op.Brush) {
    painter_.setTransform(qm);
    painter_.setCompositionMode(op.BrushMode);
    painter_.setBrush(op.Colour >= 0 ? QBrush(ColorOf(static_cast<pictures::TColor>(op.Colour)))
                                     : BrushOf(style.Brush));
    painter_.drawRect(dest.normalized());
  }
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setTransform(QTransform());
  return true;
}

std::size_t TDrawing::Run(const QRectF& target) {
  const metafile::TMetaRect to{target.left(), target.top(), target.right(), target.bottom()};
  const TMetaTransform toTarget = metafile_.MapFrameTo(to);
  if (toTarget.M11 == 0 || toTarget.M22 == 0) return 0;

  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  const QTransform outer = painter_.transform();
  const TMetaTransform outerMap{outer.m11(), outer.m12(), outer.m21(), outer.m22(), outer.dx(), outer.dy()};
  painter_.setClipRect(target, Qt::IntersectClip);
  const QRegion baseClip = painter_.clipRegion();
  // What can be seen, in the coordinates the records are drawn in: the
  // target under the painter's own transform, within its clip and device.
  const QRectF seen = outer.mapRect(painter_.clipBoundingRect()).intersected(QRectF(painter_.window()));
  if (seen.isEmpty()) return 0;
  const QRect everything = seen.toAlignedRect();

  std::uint32_t clip = 0;
  QRectF visible = seen;
  const std::vector<TMetaRecord>& records = metafile_.Records();
  const std::size_t count = std::min(records.size(), records_);
  for (std::size_t i = 0; i < count; ++i) {
    if (deadline_.Passed()) return i;
    const TMetaRecord& r = records[i];
    const metafile::TMetaStyle& style = metafile_.StyleOf(r);
    if (style.Clip != clip) {
      painter_.setTransform(outer);
      painter_.setClipRegion(baseClip);
      visible = seen;
      if (style.Clip != 0) {
        painter_.setTransform(QTransform());
        const QRegion& region = ClipRegion(style.Clip, toTarget.Then(outerMap), everything);
        painter_.setClipRegion(region, Qt::IntersectClip);
        visible = seen.intersected(QRectF(region.boundingRect()));
      }
      clip = style.Clip;
    }
    if (visible.isEmpty()) continue;
    // Records are drawn in the painter's device coordinates from here: its
    // own transform, if any, comes last.
    const TMetaTransform m = metafile_.TransformOf(r).Then(toTarget).Then(outerMap);
    painter_.setTransform(QTransform());
    bool more = true;
    switch (r.Kind) {
      case metafile::TMetaRecordKind::Text:
        more = Text(r, m, visible);
        break;
      case metafile::TMetaRecordKind::Blit:
        more = Blit(r, m, visible);
        break;
      default: more = Shape(r, m, visible); break;
    }
    if (!more) return i;
  }
  return count;
}

}  // namespace

namespace qtface {

std::size_t PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target,
                          TDeadline& deadline, std::size_t records) {
  if (target.isEmpty()) return 0;
  painter.save();
  const std::size_t drawn = TDrawing(painter, metafile, deadline, records).Run(target);
  painter.restore();
  return drawn;
}

void PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target) {
  TDeadline deadline;
  PaintMetafile(painter, metafile, target, deadline);
}

bool CombinesBits(const metafile::TMetafile& metafile) {
  for (const metafile::TMetaStyle& style : metafile.List().Styles)
    if (style.Rop2 != metafile::kR2CopyPen) return true;
  for (const metafile::TMetaBlit& blit : metafile.List().Blits) {
    const TBlitOp op = BlitOpOf(blit.Rop, blit.HasSource);
    if ((op.Source && op.SourceMode != QPainter::CompositionMode_SourceOver) ||
        (op.Brush && op.BrushMode != QPainter::CompositionMode_SourceOver))
      return true;
  }
  return false;
}

}  // namespace qtface
