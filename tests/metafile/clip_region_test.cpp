// Clips in pixels: each shape's region against a plain rasterisation of the
// same path (QPainter, no smoothing, read back pixel by pixel). A rectangle
// along the axes takes the shortcut; nothing else may.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <ostream>
#include <vector>

#include "metafile/Budget.h"
#include "qt/pictures/DrawClips.h"

namespace {

struct ClipCase {
  const char* Name;
  std::vector<QPointF> Points;
  bool Close;
  QPoint Outside;  // a pixel the shape leaves out, (-1, -1) for none
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.Name; }

const QRect kArea(0, 0, 120, 120);

QPainterPath PathOf(const ClipCase& c) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.moveTo(c.Points[0]);
  for (std::size_t i = 1; i < c.Points.size(); ++i) path.lineTo(c.Points[i]);
  if (c.Close) path.closeSubpath();
  return path;
}

// The pixels QPainter fills of the path without smoothing.
QImage Plain(const QPainterPath& path) {
  QImage mask(kArea.size(), QImage::Format_Grayscale8);
  mask.fill(0);
  QPainter p(&mask);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(path);
  return mask;
}

class ClipRegion : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipRegion, CoversThePixelsThePathFills) {
  const ClipCase& c = GetParam();
  const QPainterPath path = PathOf(c);
  metafile::TBudget budget;
  QRegion region;
  ASSERT_TRUE(qtface::drawing::RegionOf(path, kArea, budget, region));
  const QImage plain = Plain(path);
  int differ = 0, covered = 0;
  for (int y = 0; y < kArea.height(); ++y)
    for (int x = 0; x < kArea.width(); ++x) {
      const bool in = plain.pixelColor(x, y).red() >= 128;
      covered += in;
      differ += in != region.contains(QPoint(x, y));
    }
  // Pixels whose centres lie on an edge (a diagonal through their corners)
  // may fall either way.
  EXPECT_LE(differ, covered / 20 + 2) << differ << " of " << covered << " covered pixels differ";
  if (c.Outside.x() >= 0) { EXPECT_FALSE(region.contains(c.Outside)) << "the shape's own outline, not its box"; }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClipRegion,
    testing::Values(
        ClipCase{"AxisRectangle", {{10, 10}, {90, 10}, {90, 60}, {10, 60}}, true, {95, 30}},
        ClipCase{"AxisRectangleOfFivePoints", {{10, 10}, {10, 60}, {90, 60}, {90, 10}, {10, 10}}, false, {5, 5}},
        ClipCase{"Triangle", {{0, 0}, {99, 99}, {99, 0}}, true, {10, 80}},
        ClipCase{"TriangleOfCorners", {{0, 0}, {99, 0}, {99, 99}, {0, 0}}, true, {10, 80}},
        ClipCase{"BowTie", {{0, 0}, {99, 99}, {99, 0}, {0, 99}}, true, {50, 10}},
        ClipCase{"RotatedSquare", {{50, 0}, {100, 50}, {50, 100}, {0, 50}}, true, {5, 5}},
        ClipCase{"Star", {{60, 5}, {80, 110}, {5, 40}, {115, 40}, {40, 110}}, true, {60, 60}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.Name); });

// A clip that needs more than is left of the budget ends the work: no region.
TEST(ClipRegionBudget, AShapeBeyondTheBudgetIsNotMade) {
  const QPainterPath path = PathOf({"Triangle", {{0, 0}, {99, 99}, {99, 0}}, true, {}});
  metafile::TBudgetLimits limits;
  limits.Counts[static_cast<std::size_t>(metafile::TBudgetPart::ClipRects)] = 10;
  metafile::TBudget budget(limits);
  QRegion region;
  EXPECT_FALSE(qtface::drawing::RegionOf(path, kArea, budget, region));
  EXPECT_TRUE(budget.Spent());
  EXPECT_EQ(budget.SpentOn(), metafile::TBudgetPart::ClipRects);
}

}  // namespace
