#include "qt/pictures/MetafilePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "metafile/Metafile.h"
#include "qt/pictures/ClipGeometry.h"
#include "qt/pictures/DrawBudget.h"

namespace {

using qtface::TDrawBudget;
using qtface::TFigure;
using rt::TMetafile;
using rt::TMetaPoint;
using rt::TMetaRecord;
using rt::TMetaTransform;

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
// Stroke work, in pixels of edge: what an edge costs however short, what a
// join and a dash of a wide pen add to its outline (a one-pixel pen's dashes
// cost their pixels), and what a call into Qt costs.
constexpr double kEdgeWork = 4;
constexpr double kJoinWork = 16;
constexpr double kDashWork = 4;
constexpr double kCallWork = 32;
// Edges crossing a row of the visible area, on the average, beyond which a
// fill is drawn without antialiasing. Qt's antialiasing rasteriser keeps
// each row's pixels in a list it searches for every edge, so crowded edges
// cost the square of their number; where dozens cross every pixel, smoothing
// shows nothing anyway.
constexpr double kCrowdedEdges = 16;
// Runs of a stroke handed to Qt at a time.
constexpr std::size_t kPiecesPerBatch = 64;
// What halving a curve once costs of the points budget: a few points' work.
constexpr std::size_t kHalvingWork = 4;
// A dashed outline of more dashes than this in view is drawn solid: at that
// density it looks solid anyway.
constexpr double kMaxDashes = 20'000;
// The glyph size a character counts once in the glyph budget, and the most
// a character counts: a glyph larger than the picture is drawn as a path
// whose cost grows with its outline, not its area.
constexpr double kPlainGlyphPixels = 64;
constexpr double kMaxGlyphWeight = 1000;

int RoundedPixels(double v, double most) { return static_cast<int>(std::lround(std::clamp(v, 1.0, most))); }

QColor ColorOf(rt::TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QTransform QtTransform(const TMetaTransform& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy); }

QPointF Device(const TMetaTransform& m, TMetaPoint p) {
  const TMetaPoint d = m.Map(p);
  return {d.X, d.Y};
}

bool Reasonable(QPointF d) {
  return std::isfinite(d.x()) && std::isfinite(d.y()) && std::fabs(d.x()) < kMaxDeviceCoordinate &&
         std::fabs(d.y()) < kMaxDeviceCoordinate;
}

QRectF Normalized(const rt::TMetaRect& b) {
  return QRectF(QPointF(b.Left, b.Top), QPointF(b.Right, b.Bottom)).normalized();
}

QBrush BrushOf(const rt::TMetaBrush& b) {
  const QColor color = ColorOf(b.Color);
  switch (b.Style) {
    case rt::TMetaBrushStyle::Solid: return QBrush(color);
    case rt::TMetaBrushStyle::Null: return QBrush(Qt::NoBrush);
    case rt::TMetaBrushStyle::Pattern: return QBrush(color, Qt::Dense4Pattern);
    case rt::TMetaBrushStyle::Hatched: break;
  }
  switch (b.Hatch) {
    case rt::TMetaHatch::Horizontal: return QBrush(color, Qt::HorPattern);
    case rt::TMetaHatch::Vertical: return QBrush(color, Qt::VerPattern);
    case rt::TMetaHatch::ForwardDiagonal: return QBrush(color, Qt::FDiagPattern);
    case rt::TMetaHatch::BackwardDiagonal: return QBrush(color, Qt::BDiagPattern);
    case rt::TMetaHatch::Cross: return QBrush(color, Qt::CrossPattern);
    case rt::TMetaHatch::DiagonalCross: return QBrush(color, Qt::DiagCrossPattern);
  }
  return QBrush(color);
}

// The dash pattern of a style, in pen widths, as Qt draws it; empty for a
// solid line.
QVector<qreal> DashesOf(rt::TMetaPenStyle style) {
  switch (style) {
    case rt::TMetaPenStyle::Dash: return {4, 2};
    case rt::TMetaPenStyle::Dot: return {1, 2};
    case rt::TMetaPenStyle::DashDot: return {4, 2, 1, 2};
    case rt::TMetaPenStyle::DashDotDot: return {4, 2, 1, 2, 1, 2};
    default: return {};
  }
}

Qt::PenCapStyle CapOf(rt::TMetaPenCap cap) {
  switch (cap) {
    case rt::TMetaPenCap::Square: return Qt::SquareCap;
    case rt::TMetaPenCap::Flat: return Qt::FlatCap;
    case rt::TMetaPenCap::Round: break;
  }
  return Qt::RoundCap;
}

Qt::PenJoinStyle JoinOf(rt::TMetaPenJoin join) {
  switch (join) {
    case rt::TMetaPenJoin::Bevel: return Qt::BevelJoin;
    case rt::TMetaPenJoin::Miter: return Qt::MiterJoin;
    case rt::TMetaPenJoin::Round: break;
  }
  return Qt::RoundJoin;
}

std::size_t Work(double pixels) { return pixels < 1e15 ? static_cast<std::size_t>(pixels) : std::size_t{1} << 50; }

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
  TDrawing(QPainter& painter, const TMetafile& metafile) : painter_(painter), metafile_(metafile) {}
  void Run(const QRectF& target);

 private:
  // Each returns false when the budget ran out: nothing more is drawn.
  bool Shape(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible);
  bool Text(const TMetaRecord& r, const TMetaTransform& m, const QRectF& visible);
  bool Fill(const std::vector<TFigure>& figures, Qt::FillRule rule, const QRectF& clip, const QBrush& brush);
  // The outline is cut to `clip`; a wide pen's own outline, filled, to `fillClip`.
  bool Stroke(const std::vector<TFigure>& figures, const rt::TMetaStyle& style, double width, const QRectF& clip,
              const QRectF& fillClip);
  // Fills a wide pen's outline, cut to `clip`.
  bool FillOutline(const QPainterPath& outline, const QColor& colour, const QRectF& clip);
  // What building a shape took of the points budget: its curve halvings.
  bool TakeSteps(const qtface::TFigureBuilder& builder, std::size_t allowance);
  const TRealisedFont* Font(const rt::TMetaFont& f, double yScale, double xScale);

  QPainter& painter_;
  const TMetafile& metafile_;
  TDrawBudget budget_;
  std::map<TFontKey, TRealisedFont> fonts_;
};

bool TDrawing::Fill(const std::vector<TFigure>& figures, Qt::FillRule rule, const QRectF& clip, const QBrush& brush) {
  QPainterPath path;
  path.setFillRule(rule);
  double length = 0;
  double edges = 0;
  for (const TFigure& figure : figures) {
    QPolygonF polygon = qtface::ClipPolygon(figure.Points, clip);
    qtface::Simplify(polygon, kSimplifyTolerance);
    if (polygon.size() < 3) continue;
    length += qtface::Length(polygon, true);
    edges += static_cast<double>(polygon.size());
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  if (path.isEmpty()) return true;
  if (!budget_.Take(TDrawBudget::StrokeWork, Work(length + edges * kEdgeWork + kCallWork))) return false;
  const bool crowded = length / std::max(1.0, clip.height()) > kCrowdedEdges;
  if (crowded) painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(brush);
  painter_.drawPath(path);
  if (crowded) painter_.setRenderHint(QPainter::Antialiasing, true);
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

bool TDrawing::TakeSteps(const qtface::TFigureBuilder& builder, std::size_t allowance) {
  if (builder.Exhausted()) return false;
  return budget_.Take(TDrawBudget::Points, (allowance - builder.StepsLeft()) * kHalvingWork);
}

bool TDrawing::FillOutline(const QPainterPath& outline, const QColor& colour, const QRectF& clip) {
  std::vector<TFigure> figures;
  const std::size_t allowance = budget_.Left(TDrawBudget::Points) / kHalvingWork;
  qtface::TFigureBuilder builder(clip, figures, allowance);
  AddPath(builder, outline);
  builder.Finish();
  if (!TakeSteps(builder, allowance)) return false;
  return Fill(figures, Qt::WindingFill, clip, QBrush(colour));
}

bool TDrawing::Stroke(const std::vector<TFigure>& figures, const rt::TMetaStyle& style, double width,
                      const QRectF& clip, const QRectF& fillClip) {
  const rt::TMetaPen& p = style.Pen;
  // A pen thinner than a device pixel is drawn one pixel wide.
  const bool cosmetic = width <= 1;
  const double unit = cosmetic ? 1 : width;
  QVector<qreal> dashes = DashesOf(p.Style);

  struct TPiece {
    QPainterPath Path;
    double Start;
    double Length;
    double Edges;
  };
  std::vector<TPiece> pieces;
  double length = 0;
  std::vector<qtface::TRun> runs;
  for (const TFigure& figure : figures) {
    runs.clear();
    bool whole = false;
    qtface::ClipOutline(figure, clip, runs, whole);
    for (qtface::TRun& run : runs) {
      qtface::Simplify(run.Points, kSimplifyTolerance);
      const bool closed = whole && figure.Closed;
      TPiece piece{QPainterPath(), run.Start, qtface::Length(run.Points, closed),
                   static_cast<double>(run.Points.size())};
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
    double batchLength = 0;
    double batchEdges = 0;
    for (std::size_t i = from; i < to; ++i) {
      batchLength += pieces[i].Length;
      batchEdges += pieces[i].Edges;
    }
    const double calls = dashes.isEmpty() ? 1 : static_cast<double>(to - from);
    if (cosmetic) {
      // Qt's own stroker draws one-pixel lines quickly and exactly; each run
      // keeps the dash pattern where it stood on the whole outline.
      if (!budget_.Take(TDrawBudget::StrokeWork, Work(batchLength + batchEdges * kEdgeWork + calls * kCallWork)))
        return false;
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
    const double batchDashes = dashes.isEmpty() ? 0 : batchLength / period * static_cast<double>(dashes.size()) / 2;
    if (!budget_.Take(TDrawBudget::StrokeWork,
                      Work(batchEdges * kJoinWork + batchDashes * kDashWork + (calls + 1) * kCallWork)))
      return false;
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
  const rt::TMetaStyle& style = metafile_.StyleOf(r);
  const std::span<const TMetaPoint> points = metafile_.PointsOf(r);
  if (!budget_.Take(TDrawBudget::Points, points.size())) return false;
  const bool fill = r.Fill && style.Brush.Style != rt::TMetaBrushStyle::Null;
  const bool stroke = r.Stroke && style.Pen.Style != rt::TMetaPenStyle::Null;
  const double width = style.Pen.Width * std::sqrt(std::fabs(m.M11 * m.M22 - m.M12 * m.M21));
  const double penWidth = width <= 1 ? 1 : width;
  // How far outside the visible area the pen still paints in it: half its
  // width, a miter's length at the sharpest joins, and the antialiasing.
  const double reach =
      penWidth / 2 * (style.Pen.Join == rt::TMetaPenJoin::Miter ? kMiterLimit : std::numbers::sqrt2) + kFillMargin;
  const QRectF fillClip = visible.adjusted(-kFillMargin, -kFillMargin, kFillMargin, kFillMargin);
  // What is kept of the shape: all that the pen or, without one, the fill reaches.
  const QRectF strokeClip = stroke ? visible.adjusted(-reach, -reach, reach, reach) : fillClip;

  // Mapped to the device first, so that a shape outside the visible area
  // costs no more than that.
  const QTransform qm = QtTransform(m);
  TExtent extent;
  std::vector<QPointF> device;
  QRectF box;
  if (r.Kind == rt::TMetaRecordKind::Path) {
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
  const std::size_t allowance = budget_.Left(TDrawBudget::Points) / kHalvingWork;
  qtface::TFigureBuilder builder(strokeClip, figures, allowance);
  switch (r.Kind) {
    case rt::TMetaRecordKind::Rectangle:
      builder.MoveTo(device[0]);
      for (int i = 1; i < 4; ++i) builder.LineTo(device[static_cast<std::size_t>(i)]);
      builder.Close();
      break;
    case rt::TMetaRecordKind::Ellipse:
    case rt::TMetaRecordKind::RoundRect: {
      QPainterPath path;
      if (r.Kind == rt::TMetaRecordKind::Ellipse) {
        path.addEllipse(box);
      } else {
        const TMetaPoint corner = metafile_.CornerOf(r);
        path.addRoundedRect(box, std::fabs(corner.X) / 2, std::fabs(corner.Y) / 2);
      }
      AddPath(builder, qm.map(path));
      builder.Close();
      break;
    }
    case rt::TMetaRecordKind::Path: {
      std::size_t at = 0;
      for (rt::TMetaVerb verb : metafile_.VerbsOf(r)) {
        switch (verb) {
          case rt::TMetaVerb::MoveTo:
            if (at < device.size()) builder.MoveTo(device[at++]);
            break;
          case rt::TMetaVerb::LineTo:
            if (at < device.size()) builder.LineTo(device[at++]);
            break;
          case rt::TMetaVerb::CubicTo:
            if (device.size() - at < 3) {
              at = device.size();
              break;
            }
            builder.CubicTo(device[at], device[at + 1], device[at + 2]);
            at += 3;
            break;
          case rt::TMetaVerb::Close: builder.Close(); break;
        }
      }
      break;
    }
    case rt::TMetaRecordKind::Text: return true;
  }
  builder.Finish();
  if (!TakeSteps(builder, allowance)) return false;
  if (figures.empty()) return true;
  painter_.setBackgroundMode(style.OpaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(ColorOf(style.BackColor));
  const Qt::FillRule rule = style.FillRule == rt::TMetaFillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill;
  if (fill && !Fill(figures, rule, fillClip, BrushOf(style.Brush))) return false;
  if (stroke && !Stroke(figures, style, width, strokeClip, fillClip)) return false;
  return true;
}

const TRealisedFont* TDrawing::Font(const rt::TMetaFont& f, double yScale, double xScale) {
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
  if (!budget_.Take(TDrawBudget::Fonts, 1)) return nullptr;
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
  const rt::TMetaStyle& style = metafile_.StyleOf(r);
  const std::u16string_view chars = metafile_.TextOf(r);
  const std::span<const double> advances = metafile_.AdvancesOf(r);
  if (!budget_.Take(TDrawBudget::Points, metafile_.PointsOf(r).size() + advances.size())) return false;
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
  const rt::TMetaFont& metaFont = metafile_.FontOf(r);
  const double xScale = std::hypot(m.M11, m.M12);
  const double yScale = std::hypot(m.M21, m.M22);
  const TRealisedFont* font = Font(metaFont, yScale, xScale);
  if (font == nullptr) return false;
  const double glyphWeight =
      std::clamp(std::ceil(std::pow(font->Font.pixelSize() / kPlainGlyphPixels, 2)), 1.0, kMaxGlyphWeight);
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
    if (!budget_.Take(TDrawBudget::Glyphs, Work(glyphWeight * static_cast<double>(chars.size())))) return false;
    width = QFontMetricsF(font->Font, painter_.device()).horizontalAdvance(text);
  }
  double x = 0;
  if (r.HAlign == rt::TMetaHAlign::Center) x = -width / 2;
  if (r.HAlign == rt::TMetaHAlign::Right) x = -width;
  double baseline = 0;
  if (r.VAlign == rt::TMetaVAlign::Top) baseline = font->Ascent;
  if (r.VAlign == rt::TMetaVAlign::Bottom) baseline = -font->Descent;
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
  bool ok = true;
  if (offsets.empty()) {
    painter_.drawText(QPointF(x, baseline), text);
  } else {
    for (qsizetype i = 0; i < text.size(); ++i) {
      qsizetype n = 1;
      if (text[i].isHighSurrogate() && i + 1 < text.size()) n = 2;
      const double at = x + offsets[static_cast<std::size_t>(i)];
      const double reach = std::max(std::fabs(advances[static_cast<std::size_t>(i)] * xScale), font->Em) + slack;
      if (at + reach >= seen.left() && at - slack <= seen.right()) {
        if (!budget_.Take(TDrawBudget::Glyphs, Work(glyphWeight))) {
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

void TDrawing::Run(const QRectF& target) {
  const rt::TMetaRect to{target.left(), target.top(), target.right(), target.bottom()};
  const TMetaTransform toTarget = metafile_.MapFrameTo(to);
  if (toTarget.M11 == 0 || toTarget.M22 == 0) return;

  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  const QTransform outer = painter_.transform();
  const TMetaTransform outerMap{outer.m11(), outer.m12(), outer.m21(), outer.m22(), outer.dx(), outer.dy()};
  painter_.setClipRect(target, Qt::IntersectClip);
  const QRegion baseClip = painter_.clipRegion();
  // What can be seen, in the coordinates the records are drawn in: the
  // target under the painter's own transform, within its clip and device.
  const QRectF seen = outer.mapRect(painter_.clipBoundingRect()).intersected(QRectF(painter_.window()));
  if (seen.isEmpty()) return;

  bool clipped = false;
  rt::TMetaRect clip;
  QRectF visible = seen;
  for (const TMetaRecord& r : metafile_.Records()) {
    if (!budget_.Take(TDrawBudget::Records, 1)) return;
    const rt::TMetaStyle& style = metafile_.StyleOf(r);
    if (style.Clipped != clipped || (style.Clipped && !(style.Clip == clip))) {
      painter_.setTransform(outer);
      painter_.setClipRegion(baseClip);
      visible = seen;
      if (style.Clipped) {
        const QRectF box = QtTransform(toTarget).mapRect(Normalized(style.Clip));
        painter_.setClipRect(box, Qt::IntersectClip);
        visible = seen.intersected(outer.mapRect(box));
      }
      clipped = style.Clipped;
      clip = style.Clip;
    }
    if (visible.isEmpty()) continue;
    // Records are drawn in the painter's device coordinates from here: its
    // own transform, if any, comes last.
    const TMetaTransform m = metafile_.TransformOf(r).Then(toTarget).Then(outerMap);
    painter_.setTransform(QTransform());
    const bool more = r.Kind == rt::TMetaRecordKind::Text ? Text(r, m, visible) : Shape(r, m, visible);
    if (!more) return;
  }
}

}  // namespace

namespace qtface {

void PaintMetafile(QPainter& painter, const rt::TMetafile& metafile, const QRectF& target) {
  if (target.isEmpty()) return;
  painter.save();
  TDrawing(painter, metafile).Run(target);
  painter.restore();
}

}  // namespace qtface
