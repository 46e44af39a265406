/*
 * Renders a parsed metafile with a QPainter inside a target rectangle. PaintMetafile maps the
 * metafile's frame onto the target, then walks the records in order: it skips any whose points map
 * to non-finite or huge coordinates, changes the clip only when a record's clip differs from the
 * last one, and composes each record's transform with the painter's own. Shapes go to PaintShape,
 * which turns the record's pen, brush and path into Qt objects. Text goes to PaintText, which
 * draws it upright in device space with a font sized from the mapping.
 */
#include "qt/MetafilePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "pictures/Metafile.h"

namespace {

using rt::TMetaRecord;
using rt::TMetaTransform;

// Device coordinates beyond this are no drawing anyone sees; the rasteriser
// works in fixed point and is kept well inside its range.
constexpr double kMaxDeviceCoordinate = 1e7;
// GDI's size for a font that asks for none (12 points at the screen's
// resolution).
constexpr int kDefaultFontPixels = 16;
// GDI's default miter limit.
constexpr double kMiterLimit = 10;
// Glyphs beyond this size are larger than any picture box shows, and each
// one would cost the glyph cache megabytes.
constexpr double kMaxFontPixels = 4096;

// Clamped to [1, most] before rounding, so 0.3 gives 1 and 5000 with most 4096 gives 4096; the
// clamp also keeps the int conversion in range.
int RoundedPixels(double v, double most) { return static_cast<int>(std::lround(std::clamp(v, 1.0, most))); }

// rt::TColor keeps red in the low byte, then green, then blue: 0x0000FF is pure red.
QColor ColorOf(rt::TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// QTransform's arguments (m11, m12, m21, m22, dx, dy) match the fields one to one.
QTransform QtTransform(const TMetaTransform& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy); }

// A point passes only when it maps to finite device coordinates below 1e7 in magnitude on both
// axes.
bool Reasonable(const TMetaTransform& m, rt::TMetaPoint p) {
  const rt::TMetaPoint d = m.Map(p);
  return std::isfinite(d.X) && std::isfinite(d.Y) && std::fabs(d.X) < kMaxDeviceCoordinate &&
         std::fabs(d.Y) < kMaxDeviceCoordinate;
}

// A box tests all four corners, because a rotation can send any of them out of range; a path tests
// every point, text only its origin. Any other kind value reaches the final false.
bool Reasonable(const TMetaTransform& m, const rt::TMetafile& metafile, const TMetaRecord& r) {
  const std::span<const rt::TMetaPoint> points = metafile.PointsOf(r);
  switch (r.Kind) {
    case rt::TMetaRecordKind::Rectangle:
    case rt::TMetaRecordKind::RoundRect:
    case rt::TMetaRecordKind::Ellipse: {
      const rt::TMetaRect box = metafile.BoxOf(r);
      return Reasonable(m, {box.Left, box.Top}) && Reasonable(m, {box.Right, box.Bottom}) &&
             Reasonable(m, {box.Left, box.Bottom}) && Reasonable(m, {box.Right, box.Top});
    }
    case rt::TMetaRecordKind::Path:
      return std::all_of(points.begin(), points.end(), [&](const rt::TMetaPoint& p) { return Reasonable(m, p); });
    case rt::TMetaRecordKind::Text:
      return Reasonable(m, metafile.OriginOf(r));
  }
  return false;
}

// Normalised so a box given right to left or bottom to top still draws with positive width and
// height.
QRectF Normalized(const rt::TMetaRect& b) {
  return QRectF(QPointF(b.Left, b.Top), QPointF(b.Right, b.Bottom)).normalized();
}

QPen PenOf(const rt::TMetaPen& p, const TMetaTransform& m) {
  if (p.Style == rt::TMetaPenStyle::Null) return QPen(Qt::NoPen);
  QPen pen(ColorOf(p.Color));
  // A pen thinner than a device pixel is drawn one pixel wide.
  const double scale = std::sqrt(std::fabs(m.M11 * m.M22 - m.M12 * m.M21));
  if (p.Width * scale <= 1) {
    pen.setCosmetic(true);
    pen.setWidthF(1);
  } else {
    // Otherwise the width stays in record units, and the painter's transform scales it.
    pen.setWidthF(p.Width);
  }
  switch (p.Style) {
    case rt::TMetaPenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case rt::TMetaPenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case rt::TMetaPenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case rt::TMetaPenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  switch (p.Cap) {
    case rt::TMetaPenCap::Round: pen.setCapStyle(Qt::RoundCap); break;
    case rt::TMetaPenCap::Square: pen.setCapStyle(Qt::SquareCap); break;
    case rt::TMetaPenCap::Flat: pen.setCapStyle(Qt::FlatCap); break;
  }
  switch (p.Join) {
    case rt::TMetaPenJoin::Round: pen.setJoinStyle(Qt::RoundJoin); break;
    case rt::TMetaPenJoin::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case rt::TMetaPenJoin::Miter: pen.setJoinStyle(Qt::MiterJoin); break;
  }
  pen.setMiterLimit(kMiterLimit);
  return pen;
}

QBrush BrushOf(const rt::TMetaBrush& b) {
  const QColor color = ColorOf(b.Color);
  switch (b.Style) {
    case rt::TMetaBrushStyle::Solid: return QBrush(color);
    case rt::TMetaBrushStyle::Null: return QBrush(Qt::NoBrush);
    case rt::TMetaBrushStyle::Pattern: return QBrush(color, Qt::Dense4Pattern);
    // Hatched falls through to the hatch switch; a style or hatch that matches nothing ends as a
    // solid brush.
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

QPainterPath PathOf(const rt::TMetafile& metafile, const TMetaRecord& r) {
  QPainterPath path;
  path.setFillRule(metafile.StyleOf(r).FillRule == rt::TMetaFillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill);
  const std::span<const rt::TMetaPoint> pts = metafile.PointsOf(r);
  // at indexes the record's points, used up in verb order: MoveTo and LineTo take one, CubicTo
  // three, Close none.
  std::size_t at = 0;
  auto point = [&](std::size_t i) { return QPointF(pts[i].X, pts[i].Y); };
  for (rt::TMetaVerb verb : metafile.VerbsOf(r)) {
    switch (verb) {
      case rt::TMetaVerb::MoveTo:
        // A verb with too few points left ends the path early with what was built, rather than
        // reading past the span.
        if (at >= pts.size()) return path;
        path.moveTo(point(at++));
        break;
      case rt::TMetaVerb::LineTo:
        if (at >= pts.size()) return path;
        path.lineTo(point(at++));
        break;
      case rt::TMetaVerb::CubicTo:
        // Written as size minus at so the test cannot wrap; at never exceeds the size at this
        // point.
        if (pts.size() - at < 3) return path;
        path.cubicTo(point(at), point(at + 1), point(at + 2));
        at += 3;
        break;
      case rt::TMetaVerb::Close: path.closeSubpath(); break;
    }
  }
  return path;
}

QFont FontOf(const rt::TMetaFont& f, double yScale, double xScale) {
  QFont font;
  if (!f.FaceName.empty()) font.setFamily(QString::fromUtf16(f.FaceName.data(), static_cast<qsizetype>(f.FaceName.size())));
  // The magnitude is scaled by the vertical scale, so -20 at yScale 2 asks for 40 pixels; a height
  // of zero takes the unscaled default of 16 instead.
  double pixels = std::fabs(f.Height) * yScale;
  if (f.Height == 0) pixels = kDefaultFontPixels;
  font.setPixelSize(RoundedPixels(pixels, kMaxFontPixels));
  if (f.Height > 0) {
    // A positive height is the cell (ascent plus descent), not the em.
    const double cell = QFontMetricsF(font).height();
    if (cell > 0) font.setPixelSize(RoundedPixels(pixels * font.pixelSize() / cell, kMaxFontPixels));
  }
  // Weight 0 means the default of 400; any other value is clamped to 1..1000 and cast directly to
  // QFont::Weight.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(f.Weight == 0 ? 400 : f.Weight, 1, 1000)));
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  // A requested average character width becomes a stretch percentage: width 8 at xScale 1 over a
  // natural average of 10 pixels gives 80, capped at 4000.
  if (f.Width > 0) {
    const double natural = QFontMetricsF(font).averageCharWidth();
    if (natural > 0)
      font.setStretch(RoundedPixels(100 * f.Width * xScale / natural, 4000));
  }
  return font;
}

void PaintText(QPainter& painter, const rt::TMetafile& metafile, const TMetaRecord& r, const TMetaTransform& m) {
  const rt::TMetaStyle& style = metafile.StyleOf(r);
  const std::u16string_view chars = metafile.TextOf(r);
  const std::span<const double> advances = metafile.AdvancesOf(r);
  const rt::TMetaFont& metaFont = metafile.FontOf(r);
  const QTransform qm = QtTransform(m);
  // The box is filled under the record's own mapping before the empty-text return, so a record
  // with no characters can still paint its box.
  if (r.FillTextBox) {
    painter.setTransform(qm);
    painter.fillRect(Normalized(metafile.TextBoxOf(r)), ColorOf(style.BackColor));
  }
  if (chars.empty()) return;
  // save and restore confine this record's clip and reset transform to it.
  painter.save();
  if (r.ClipToTextBox) {
    painter.setTransform(qm);
    painter.setClipRect(Normalized(metafile.TextBoxOf(r)), Qt::IntersectClip);
  }
  // Text stands upright in device space whatever the mapping; the mapping
  // places it and sizes it.
  const double xScale = std::hypot(m.M11, m.M12);
  const double yScale = std::hypot(m.M21, m.M22);
  const QFont font = FontOf(metaFont, yScale, xScale);
  const QFontMetricsF metrics(font, painter.device());
  const QString text = QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size()));

  std::vector<double> offsets;  // device x of each UTF-16 unit, when the file spaces them
  double width = 0;
  if (!advances.empty()) {
    offsets.reserve(advances.size());
    // Offsets add up the scaled advances: advances 5, 6, 7 at xScale 2 give offsets 0, 10, 22 and
    // a width of 36.
    for (double a : advances) {
      offsets.push_back(width);
      width += a * xScale;
    }
  } else {
    width = metrics.horizontalAdvance(text);
  }
  double x = 0;
  // Alignment moves the start left of the origin: centred text 36 wide starts at -18.
  if (r.HAlign == rt::TMetaHAlign::Center) x = -width / 2;
  if (r.HAlign == rt::TMetaHAlign::Right) x = -width;
  double baseline = 0;
  // Top puts the baseline one ascent below the origin and Bottom one descent above it; otherwise
  // the origin lies on the baseline.
  if (r.VAlign == rt::TMetaVAlign::Top) baseline = metrics.ascent();
  if (r.VAlign == rt::TMetaVAlign::Bottom) baseline = -metrics.descent();

  // From here the painter draws in device space: only the origin is mapped, and the escapement, in
  // tenths of a degree, is negated because Qt turns clockwise on a device whose y runs down, so
  // 900 turns the text 90 degrees counterclockwise.
  const rt::TMetaPoint o = m.Map(metafile.OriginOf(r));
  painter.resetTransform();
  painter.translate(o.X, o.Y);
  painter.rotate(-metaFont.Escapement / 10.0);
  // The opaque background spans the whole line, from ascent to descent, under the aligned text.
  if (style.OpaqueBackground)
    painter.fillRect(QRectF(x, baseline - metrics.ascent(), width, metrics.height()), ColorOf(style.BackColor));
  painter.setFont(font);
  painter.setPen(ColorOf(style.TextColor));
  if (offsets.empty()) {
    painter.drawText(QPointF(x, baseline), text);
  } else {
    // With spacing from the file, each character is drawn at its own offset; a surrogate pair is
    // drawn as one at its first unit's offset, and the loop then steps past its second unit.
    for (qsizetype i = 0; i < text.size(); ++i) {
      qsizetype n = 1;
      if (text[i].isHighSurrogate() && i + 1 < text.size()) n = 2;
      painter.drawText(QPointF(x + offsets[static_cast<std::size_t>(i)], baseline), text.mid(i, n));
      i += n - 1;
    }
  }
  painter.restore();
}

void PaintShape(QPainter& painter, const rt::TMetafile& metafile, const TMetaRecord& r, const TMetaTransform& m) {
  const rt::TMetaStyle& style = metafile.StyleOf(r);
  // Shapes draw in record coordinates through the composed transform, so pen widths and corner
  // sizes scale with it.
  painter.setTransform(QtTransform(m));
  painter.setPen(r.Stroke ? PenOf(style.Pen, m) : QPen(Qt::NoPen));
  painter.setBrush(r.Fill ? BrushOf(style.Brush) : QBrush(Qt::NoBrush));
  // Opaque mode fills the gaps of patterned brushes and dashed pens with the background colour.
  painter.setBackgroundMode(style.OpaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
  painter.setBackground(ColorOf(style.BackColor));
  switch (r.Kind) {
    case rt::TMetaRecordKind::Rectangle: painter.drawRect(Normalized(metafile.BoxOf(r))); break;
    case rt::TMetaRecordKind::Ellipse: painter.drawEllipse(Normalized(metafile.BoxOf(r))); break;
    case rt::TMetaRecordKind::RoundRect: {
      const rt::TMetaPoint corner = metafile.CornerOf(r);
      // The corner values are full widths and heights of the corner ellipse; Qt takes radii, hence
      // the halving.
      painter.drawRoundedRect(Normalized(metafile.BoxOf(r)), std::fabs(corner.X) / 2, std::fabs(corner.Y) / 2);
      break;
    }
    case rt::TMetaRecordKind::Path: painter.drawPath(PathOf(metafile, r)); break;
    case rt::TMetaRecordKind::Text: break;
  }
}

}  // namespace

namespace qtface {

void PaintMetafile(QPainter& painter, const rt::TMetafile& metafile, const QRectF& target) {
  if (target.isEmpty()) return;
  const rt::TMetaRect to{target.left(), target.top(), target.right(), target.bottom()};
  const TMetaTransform toTarget = metafile.MapFrameTo(to);
  // A mapping with a zero on either diagonal draws nothing.
  if (toTarget.M11 == 0 || toTarget.M22 == 0) return;

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // The painter's incoming transform is kept: clips are set under it, and each record's mapping is
  // composed with it.
  const QTransform outer = painter.transform();
  bool clipped = false;
  rt::TMetaRect clip;
  painter.setClipRect(target, Qt::IntersectClip);
  // baseClip is the caller's clip narrowed to the target; each clip change starts again from it,
  // so record clips never pile up.
  const QRegion baseClip = painter.clipRegion();
  for (const TMetaRecord& r : metafile.Records()) {
    const TMetaTransform m = metafile.TransformOf(r).Then(toTarget);
    // A record whose geometry maps out of range is skipped whole, not clamped.
    if (!Reasonable(m, metafile, r)) continue;
    const rt::TMetaStyle& style = metafile.StyleOf(r);
    // The clip is rebuilt only when it changes, either between clipped and unclipped or to a
    // different rectangle, so a run of records that share one clip sets it once.
    if (style.Clipped != clipped || (style.Clipped && !(style.Clip == clip))) {
      painter.setTransform(outer);
      painter.setClipRegion(baseClip);
      // The record's clip is in frame coordinates and becomes the axis-aligned bounds of its image
      // in the target.
      if (style.Clipped) painter.setClipRect(QtTransform(toTarget).mapRect(Normalized(style.Clip)), Qt::IntersectClip);
      clipped = style.Clipped;
      clip = style.Clip;
    }
    // Records are in target coordinates from here: the painter's own
    // transform, if any, comes last.
    const TMetaTransform withOuter = m.Then(TMetaTransform{outer.m11(), outer.m12(), outer.m21(), outer.m22(),
                                                           outer.dx(), outer.dy()});
    // Text and shapes take separate paths because text is laid out upright in device space, not
    // drawn through the mapping.
    if (r.Kind == rt::TMetaRecordKind::Text)
      PaintText(painter, metafile, r, withOuter);
    else
      PaintShape(painter, metafile, r, withOuter);
  }
  // Restores the caller's transform, clip, hints, pen and brush, all of which the records changed.
  painter.restore();
}

}  // namespace qtface
