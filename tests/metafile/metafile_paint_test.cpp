// Drawing metafiles with QPainter: each file of other programs, drawn into a
// rectangle, shows the drawing where those programs show it, and nothing
// outside the rectangle.
#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "metafile/Metafile.h"
#include "qt/pictures/MetafilePainter.h"
#include "runtime/components/Picture.h"

namespace {

// One application object for the whole test program, whichever test needs it first.
class QtApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "faceid_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] testing::Environment* const kQtApplication = testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

const QColor kGround(128, 128, 128);
constexpr int kMargin = 10;

struct PaintCase {
  const char* Name;
  bool InsideFrame;  // false: the drawing lies outside the header's frame; other programs show it blank
};
// Test names and failures show the case by its name.
void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.Name; }

const PaintCase kPaintCases[] = {
    {"gnuplot_drawing.emf", true},
    {"inkscape_drawing.emf", true},
    {"libreoffice_drawing.emf", true},
    {"pstoedit_drawing_OO.emf", true},
    {"pstoedit_drawing_default.emf", false},
    {"inkscape_drawing.wmf", true},
    {"libreoffice_drawing_placeable.wmf", true},
    {"libreoffice_drawing_noplaceable.wmf", true},
};

bool Reddish(QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
bool Blueish(QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; }
bool Greenish(QColor c) { return c.green() > 100 && c.red() < 80 && c.blue() < 80; }
bool White(QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }
bool Dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
bool Ground(QColor c) { return c == kGround; }

class MetafilePaintTest : public testing::TestWithParam<PaintCase> {
 protected:
  void SetUp() override {
    std::unique_ptr<pictures::TGraphic> graphic =
        rt::LoadGraphicFromFile(std::string(FACEID_TESTDATA) + "/metafile/" + GetParam().Name);
    ASSERT_EQ(graphic->Kind(), pictures::TGraphicKind::Metafile);
    const auto& metafile = static_cast<const metafile::TMetafile&>(*graphic);
    // Twice the picture's size, at most 800 pixels wide.
    const double scale = std::min(2.0, 800.0 / metafile.Width());
    const QSize size(static_cast<int>(metafile.Width() * scale), static_cast<int>(metafile.Height() * scale));
    image_ = QImage(size + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    image_.fill(kGround);
    target_ = QRect(QPoint(kMargin, kMargin), size);
    QPainter painter(&image_);
    qtface::PaintMetafile(painter, metafile, target_);
  }

  // The colour at a point given in fractions of the target.
  QColor At(double x, double y) const {
    return image_.pixelColor(target_.left() + static_cast<int>(x * (target_.width() - 1)),
                             target_.top() + static_cast<int>(y * (target_.height() - 1)));
  }
  // How many pixels of a box (fractions of the target) satisfy `test`.
  int Count(double left, double top, double right, double bottom, bool (*test)(QColor)) const {
    int n = 0;
    for (int y = target_.top() + static_cast<int>(top * target_.height());
         y < target_.top() + static_cast<int>(bottom * target_.height()); ++y)
      for (int x = target_.left() + static_cast<int>(left * target_.width());
           x < target_.left() + static_cast<int>(right * target_.width()); ++x)
        if (test(image_.pixelColor(x, y))) ++n;
    return n;
  }

  QImage image_;
  QRect target_;
};

TEST_P(MetafilePaintTest, DrawsAsOtherProgramsDo) {
  // Nothing outside the target, though some files draw their ground past it.
  for (QPoint p : {QPoint(2, 2), QPoint(image_.width() - 3, image_.height() - 3), QPoint(image_.width() / 2, 3),
                   QPoint(3, image_.height() / 2)})
    EXPECT_TRUE(Ground(image_.pixelColor(p))) << p.x() << "," << p.y();

  if (!GetParam().InsideFrame) {
    EXPECT_EQ(Count(0, 0, 1, 1, Ground), target_.width() * target_.height()) << "blank, as other programs show it";
    return;
  }
  EXPECT_TRUE(Reddish(At(0.30, 0.30))) << "rectangle";
  EXPECT_TRUE(Blueish(At(0.72, 0.62))) << "ellipse";
  EXPECT_TRUE(White(At(0.92, 0.12))) << "ground";
  EXPECT_TRUE(White(At(0.04, 0.50))) << "ground";
  EXPECT_TRUE(White(At(0.50, 0.04))) << "ground";
  EXPECT_GT(Count(0.14, 0.80, 0.16, 1.0, Greenish), 0) << "line";
  EXPECT_GT(Count(0.80, 0.65, 0.82, 0.85, Greenish), 0) << "line over the ellipse";
  // "Hi" in black, left of the ellipse and under the rectangle.
  EXPECT_GT(Count(0.15, 0.55, 0.45, 0.85, Dark), target_.width() * target_.height() / 200) << "text";
  EXPECT_EQ(Count(0.55, 0.02, 0.98, 0.3, Dark), 0) << "nothing dark top right";
}

INSTANTIATE_TEST_SUITE_P(Metafile, MetafilePaintTest, testing::ValuesIn(kPaintCases),
                         [](const testing::TestParamInfo<PaintCase>& info) {
                           std::string name = info.param.Name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// The frame fills whatever rectangle it is given: a stretched drawing keeps
// its parts in the same places.
TEST(MetafilePaint, FrameFillsTheTarget) {
  std::unique_ptr<pictures::TGraphic> graphic =
      rt::LoadGraphicFromFile(std::string(FACEID_TESTDATA) + "/metafile/libreoffice_drawing.emf");
  const auto& metafile = static_cast<const metafile::TMetafile&>(*graphic);
  QImage image(900, 200, QImage::Format_RGB32);
  image.fill(kGround);
  {
    QPainter painter(&image);
    qtface::PaintMetafile(painter, metafile, QRect(0, 0, 900, 200));
  }
  EXPECT_TRUE(Reddish(image.pixelColor(270, 60)));
  EXPECT_TRUE(Blueish(image.pixelColor(648, 124)));
  EXPECT_TRUE(White(image.pixelColor(2, 2)));
  EXPECT_TRUE(White(image.pixelColor(897, 197)));
}

// An empty target draws nothing.
TEST(MetafilePaint, EmptyTargetDrawsNothing) {
  std::unique_ptr<pictures::TGraphic> graphic =
      rt::LoadGraphicFromFile(std::string(FACEID_TESTDATA) + "/metafile/gnuplot_drawing.emf");
  QImage image(50, 50, QImage::Format_RGB32);
  image.fill(kGround);
  {
    QPainter painter(&image);
    qtface::PaintMetafile(painter, static_cast<const metafile::TMetafile&>(*graphic), QRect(10, 10, 0, 30));
  }
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_TRUE(Ground(image.pixelColor(x, y)));
}

}  // namespace
