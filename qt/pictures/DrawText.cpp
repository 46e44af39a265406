// Text: the opaque box, then the characters, upright in device space.
#include <QFontMetricsF>
#include <QString>
#include <QTransform>
#include <string_view>

#include "qt/pictures/DrawStyle.h"
#include "qt/pictures/MetafileDrawing.h"

namespace qtface::drawing {
namespace {

// Characters of unspaced text laid out and drawn at once: more than a line
// of a drawing holds, so that real text keeps its kerning whole.
constexpr qsizetype kCharsPerRun = 256;

}  // namespace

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
  const TRealisedFont* font = fonts_.Find(metaFont, yScale, xScale, painter_.device(), budget_);
  if (font == nullptr) return false;
  const QString text = QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size()));

  // The visible area in the text's own frame: origin at the reference point,
  // x along the baseline.
  QTransform toText;
  toText.rotate(metaFont.Escapement / 10.0);
  toText.translate(-o.x(), -o.y());
  const QRectF seen = toText.mapRect(visible);

  std::vector<double> offsets;  // x of each UTF-16 unit along the baseline, when the file spaces them
  // Text the file does not space is laid out and drawn in runs, each at the
  // sum of the widths before it: a line of 32,767 characters costs the runs
  // that can be seen, and the budget is checked between runs.
  struct TRun {
    qsizetype From, Length;
    double At, Width;
  };
  std::vector<TRun> runs;
  const double slack = font->Height;  // italics and overhangs
  double width = 0;
  if (!advances.empty()) {
    offsets.reserve(advances.size());
    for (double a : advances) {
      offsets.push_back(width);
      width += a * xScale;
    }
  } else {
    const QFontMetricsF metrics(font->Font, painter_.device());
    for (qsizetype from = 0; from < text.size();) {
      // Left-aligned text beyond the visible area need not be laid out.
      if (r.HAlign == metafile::TMetaHAlign::Left && width - slack > seen.right()) break;
      if (budget_.Passed()) return false;
      qsizetype n = std::min(kCharsPerRun, text.size() - from);
      if (from + n < text.size() && text[from + n - 1].isHighSurrogate()) ++n;
      const double w = n == text.size() ? metrics.horizontalAdvance(text) : metrics.horizontalAdvance(text.mid(from, n));
      runs.push_back({from, n, width, w});
      width += w;
      from += n;
    }
  }
  double x = 0;
  if (r.HAlign == metafile::TMetaHAlign::Center) x = -width / 2;
  if (r.HAlign == metafile::TMetaHAlign::Right) x = -width;
  double baseline = 0;
  if (r.VAlign == metafile::TMetaVAlign::Top) baseline = font->Ascent;
  if (r.VAlign == metafile::TMetaVAlign::Bottom) baseline = -font->Descent;
  const double top = baseline - font->Ascent;
  const double bottom = baseline + font->Descent;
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
  painter_.setPen(ColorOf(style.TextColor, style.TextAlpha));
  // The cells were filled above when the text's own mode is opaque; a mode
  // left behind by a shape is not the text's.
  painter_.setBackgroundMode(Qt::TransparentMode);
  bool ok = true;
  if (offsets.empty()) {
    for (const TRun& run : runs) {
      const double at = x + run.At;
      if (at + run.Width + slack < seen.left() || at - slack > seen.right()) continue;
      if (budget_.Passed() || !budget_.Charge(metafile::TBudgetPart::Glyphs, static_cast<std::size_t>(run.Length))) {
        ok = false;
        break;
      }
      painter_.drawText(QPointF(at, baseline), runs.size() == 1 ? text : text.mid(run.From, run.Length));
    }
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
        if (budget_.Passed() || !budget_.Charge(metafile::TBudgetPart::Glyphs, static_cast<std::size_t>(n))) {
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

}  // namespace qtface::drawing
