#pragma once
// Two feature vectors side by side on the page: drawn as one small plot, so
// that their closeness shows, and as a table, the plot's text equivalent.
#include <string>

#include "app/Analysis.h"

namespace tools {

// One vector of the two: its name on the page (page text, escaped) and its values.
struct TPlotSeries {
  std::string Name;
  const app::FeatureVector& Values;
};

// Inline SVG: features 1 to 20 along, their values up, the first series a
// solid line with dots, the second a dashed one with squares; named for a
// screen reader by `title` (page text), which points to the table. `id` is
// unique on the page.
std::string FeaturePlot(const TPlotSeries& first, const TPlotSeries& second, const std::string& id,
                        const std::string& title);

// The legend of the plot, in the series' marks.
std::string FeatureLegend(const TPlotSeries& first, const TPlotSeries& second);

// Both vectors as a table of 20 rows, numbers as the program writes them.
std::string FeatureTable(const TPlotSeries& first, const TPlotSeries& second, const std::string& caption);

}  // namespace tools
