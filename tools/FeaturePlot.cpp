/*
 * Draws two feature vectors for the page as an inline SVG plot, a matching legend and a table of
 * the same numbers. ScaleOf finds one value range covering both vectors, and TScale maps feature
 * indices and values into the plotting area. FeaturePlot draws the axes, then each vector through
 * Series as a polyline with marks; the series class "a" or "b" selects the style. Coordinate
 * writes every SVG number with a dot for the decimal point.
 */
#include "tools/FeaturePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Report.h"
#include "runtime/text/CodePage.h"
#include "runtime/text/NumberText.h"
#include "tools/CountText.h"
#include "tools/Translation.h"

namespace tools {
namespace {

// The plot's box in SVG units, and its plotting area inside the axes' texts.
constexpr double kWidth = 260, kHeight = 138;
constexpr double kLeft = 30, kRight = 250, kTop = 8, kBottom = 106;

// Coordinates with two decimals, whatever the locale: SVG's own numbers.
std::string Coordinate(double v) {
  // snprintf follows the C locale's decimal separator, so 12.5 can come out as "12,50"; the loop
  // turns that back into "12.50", the only form SVG accepts.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  for (char& ch : s)
    if (ch == ',') ch = '.';
  return s;
}

struct TScale {
  double Low = 0, High = 1;
  double X(std::size_t j) const {
    // The first feature (index 0) sits at x 30 and the last at 250; with 20 features the step is
    // 220 / 19, about 11.58 units.
    return kLeft + (kRight - kLeft) * static_cast<double>(j) / static_cast<double>(TPWD::FEATURE_COUNT - 1);
  }
  // SVG's y grows downward, so Low maps to 106 and High to 8; with Low 0 and High 1, a value of
  // 0.5 lands at 57.
  double Y(double v) const { return kBottom - (kBottom - kTop) * (v - Low) / (High - Low); }
};

// Features lie in [0, 1]; a degenerate picture's vector may not, and still
// fits the plot.
TScale ScaleOf(const app::FeatureVector& a, const app::FeatureVector& b) {
  // The range starts at [0, 1] and can only widen, so High - Low is at least 1 and Y never divides
  // by zero.
  TScale scale;
  for (const app::FeatureVector* v : {&a, &b})
    for (double x : *v)
      if (std::isfinite(x)) {
        scale.Low = std::min(scale.Low, x);
        scale.High = std::max(scale.High, x);
      }
  return scale;
}

std::string Series(const app::FeatureVector& values, const TScale& scale, const char* kind) {
  std::string points, marks;
  for (std::size_t j = 0; j < values.size(); ++j) {
    // Non-finite values get no point or mark; the polyline joins the neighbouring points across
    // the gap.
    if (!std::isfinite(values[j])) continue;
    const std::string x = Coordinate(scale.X(j)), y = Coordinate(scale.Y(values[j]));
    points += (points.empty() ? "" : " ") + x + "," + y;
    // Series "a" gets circles of radius 2.6. Any other kind gets 4.8-unit squares, shifted by 2.4
    // so they centre on the point.
    if (kind[0] == 'a')
      marks += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"2.6\"/>";
    else
      marks += "<rect x=\"" + Coordinate(scale.X(j) - 2.4) + "\" y=\"" + Coordinate(scale.Y(values[j]) - 2.4) +
               "\" width=\"4.8\" height=\"4.8\"/>";
  }
  return std::string("<g class=\"") + kind + "\"><polyline points=\"" + points + "\"/>" + marks + "</g>";
}

std::string Text(double x, double y, const char* anchor, const std::string& text) {
  return "<text x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) + "\" text-anchor=\"" + anchor + "\">" + text +
         "</text>";
}

}  // namespace

std::string FeaturePlot(const TPlotSeries& first, const TPlotSeries& second, const std::string& id,
                        const std::string& title) {
  const TScale scale = ScaleOf(first.Values, second.Values);
  std::string svg = "<svg class=\"plot\" role=\"img\" aria-labelledby=\"" + id + "\" viewBox=\"0 0 " +
                    Coordinate(kWidth) + " " + Coordinate(kHeight) + "\" width=\"" + Coordinate(kWidth) +
                    "\" height=\"" + Coordinate(kHeight) + "\"><title id=\"" + id + "\">" + title + "</title>";
  // The axes: values at the bottom, the middle and the top; features 1, 5, 10, 15, 20.
  svg += "<g class=\"axes\">";
  for (double v : {scale.Low, (scale.Low + scale.High) / 2, scale.High}) {
    const std::string y = Coordinate(scale.Y(v));
    svg += "<line x1=\"" + Coordinate(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Coordinate(kRight) + "\" y2=\"" + y +
           "\"/>";
    // The label ends 4 units left of the axis and sits 3.5 units lower, which centres its text on
    // the grid line.
    svg += Text(kLeft - 4, scale.Y(v) + 3.5, "end", app::EscapeHtmlText(rt::ToUtf8(rt::FloatToStr(v))));
  }
  // X takes a zero-based index, hence n - 1 for the 1-based feature numbers.
  for (std::size_t n : {1, 5, 10, 15, 20}) svg += Text(scale.X(n - 1), kBottom + 14, "middle", CountText(n));
  svg += Text((kLeft + kRight) / 2, kHeight - 1, "middle", Tr("feature"));
  svg += "</g>";
  // The second series is drawn first so that the first series' line and dots paint over it where
  // the two meet.
  svg += Series(second.Values, scale, "b") + Series(first.Values, scale, "a");
  return svg + "</svg>";
}

std::string FeatureLegend(const TPlotSeries& first, const TPlotSeries& second) {
  // The marks repeat Series' sizes: a circle of radius 2.6 for "a", a 4.8-unit square for "b".
  return "<span class=\"key\"><svg class=\"mark a\" width=\"22\" height=\"10\" aria-hidden=\"true\"><line x1=\"1\" "
         "y1=\"5\" x2=\"21\" y2=\"5\"/><circle cx=\"11\" cy=\"5\" r=\"2.6\"/></svg>" +
         first.Name +
         "</span> <span class=\"key\"><svg class=\"mark b\" width=\"22\" height=\"10\" aria-hidden=\"true\"><line "
         "x1=\"1\" y1=\"5\" x2=\"21\" y2=\"5\"/><rect x=\"8.6\" y=\"2.6\" width=\"4.8\" height=\"4.8\"/></svg>" +
         second.Name + "</span>";
}

std::string FeatureTable(const TPlotSeries& first, const TPlotSeries& second, const std::string& caption) {
  std::string html = "<table class=\"numbers\"><caption>" + caption + "</caption><thead><tr><th scope=\"col\">" +
                     std::string(Tr("Feature")) + "</th><th scope=\"col\">" + first.Name + "</th><th scope=\"col\">" +
                     second.Name + "</th></tr></thead><tbody>";
  auto number = [](double v) { return app::EscapeHtmlText(rt::ToUtf8(rt::FloatToStr(v))); };
  // The row count comes from the first vector, and the second is read at the same indices, so the
  // second must be at least as long.
  for (std::size_t j = 0; j < first.Values.size(); ++j)
    html += "<tr><th scope=\"row\">" + CountText(j + 1) + "</th><td>" + number(first.Values[j]) + "</td><td>" +
            number(second.Values[j]) + "</td></tr>";
  return html + "</tbody></table>";
}

}  // namespace tools
