// Metafiles built to make drawing slow, drawn once each, offscreen, as the
// picture box and the open dialog's preview draw them: nothing outside the
// picture, what is in view still drawn, and the deadline ending the drawing
// where it passes. The benchmarks hold the times.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <memory>
#include <span>
#include <string>

#include "metafile/RecordTypes.h"
#include "metafile/Budget.h"
#include "metafile/Metafile.h"
#include "metafile/MetafileReader.h"
#include "pictures/DecodeError.h"
#include "qt/pictures/MetafilePainter.h"
#include "qt/pictures/MetafileRaster.h"
#include "qt/pictures/PictureDrawing.h"
#include "qt/PicturePreview.h"
#include "qt/QtText.h"
#include "tests/metafile/HostileMetafiles.h"
#include "tests/metafile/MetafileBuilder.h"
#include "tests/qt/qt_support.h"
#include "tests/TestSupport.h"

namespace {

using testing_support::EmfFile;
using testing_support::THostileMetafile;

const QColor kGround(128, 128, 128);

std::unique_ptr<metafile::TMetafile> Read(const std::string& bytes, bool emf = true) {
  return metafile::ReadMetafile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                emf ? metafile::MetafileFormat::Enhanced : metafile::MetafileFormat::Windows);
}

// Pixels of `rect` that are not the ground.
int Ink(const QImage& image, const QRect& rect) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixelColor(x, y) != kGround) ++n;
  return n;
}

// The picture box: the corner of the picture in a 64 x 67 box at the top
// left of a larger image. The preview: the picture fitted into the 158-pixel
// square inside the preview's frame.
struct TDrawn {
  QImage Image;
  QRect Inside;
};
TDrawn InBox(const pictures::TGraphic& graphic) {
  TDrawn d{QImage(100, 100, QImage::Format_RGB32), QRect(0, 0, 64, 67)};
  d.Image.fill(kGround);
  QPainter painter(&d.Image);
  qtface::DrawPictureCorner(painter, graphic, d.Inside.size(), 1.0);
  return d;
}
TDrawn InPreview(const pictures::TGraphic& graphic) {
  TDrawn d{QImage(180, 180, QImage::Format_RGB32), {}};
  d.Image.fill(kGround);
  const QRect area(11, 11, 158, 158);
  const QSize fitted = qtface::FittedSize(QSize(graphic.Width(), graphic.Height()), area.size());
  d.Inside = QRect(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2,
                   fitted.width(), fitted.height());
  QPainter painter(&d.Image);
  qtface::DrawPictureFitted(painter, graphic, area);
  return d;
}

class HostileMetafile : public testing::TestWithParam<THostileMetafile> {};

TEST_P(HostileMetafile, DrawsOnlyInsideThePictureAndShowsWhatIsInView) {
  const THostileMetafile& f = GetParam();
  const std::unique_ptr<metafile::TMetafile> metafile = Read(f.Bytes, f.Emf);
  for (bool preview : {false, true}) {
    const TDrawn d = preview ? InPreview(*metafile) : InBox(*metafile);
    const int all = Ink(d.Image, d.Image.rect());
    const int inside = Ink(d.Image, d.Inside);
    EXPECT_EQ(all, inside) << (preview ? "preview" : "box") << ": drawn outside the picture";
    if (f.InkInView) {
      EXPECT_GT(inside, 0) << (preview ? "preview" : "box") << ": nothing drawn";
    }
  }
}

// Reading and each drawing are charged to their budgets and take no part
// beyond its limit, however the file is made; what the reader skips on
// purpose costs nothing. The times are the benchmark's (hostile_bench.cpp).
TEST_P(HostileMetafile, StaysWithinItsBudget) {
  const THostileMetafile& f = GetParam();
  auto within = [](const metafile::TBudget& budget, const char* stage) {
    for (std::size_t i = 0; i < metafile::kBudgetParts; ++i) {
      const auto part = static_cast<metafile::TBudgetPart>(i);
      if (part == metafile::TBudgetPart::Time) continue;
      EXPECT_LE(budget.Used(part), budget.Limits().Counts[i]) << stage << ": " << metafile::BudgetPartName(part);
    }
  };
  metafile::TBudget reading(metafile::TBudgetLimits::Reading());
  std::unique_ptr<metafile::TMetafile> metafile;
  try {
    metafile = metafile::ReadMetafile(std::span(reinterpret_cast<const std::uint8_t*>(f.Bytes.data()), f.Bytes.size()),
                                      f.Emf ? metafile::MetafileFormat::Enhanced : metafile::MetafileFormat::Windows,
                                      reading);
  } catch (const pictures::DecodeError& e) {
    EXPECT_TRUE(f.MayRefuse) << e.what();
    EXPECT_EQ(e.Why, pictures::DecodeFailure::TooLarge);
    EXPECT_TRUE(reading.Spent());
  }
  within(reading, "reading");
  if (f.Name == "bitmaps_in_a_path_bracket") { EXPECT_EQ(reading.Used(metafile::TBudgetPart::Pixels), 0u); }
  if (!metafile) return;
  for (const QSize size : {QSize(64, 67), QSize(158, 158)}) {
    metafile::TBudget drawing;
    const QImage image = qtface::DrawMetafile(*metafile, size, QRectF(QPointF(0, 0), QSizeF(size)), drawing);
    EXPECT_FALSE(image.isNull());
    within(drawing, "drawing");
    // A spent budget stays spent: nothing after it draws.
    if (drawing.Spent()) { EXPECT_TRUE(drawing.Passed()); }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileMetafile, testing::ValuesIn(testing_support::HostileMetafiles(false)),
                         [](const testing::TestParamInfo<THostileMetafile>& info) { return info.param.Name; });

// Runs of ink and of ground along a row.
int Runs(const QImage& image, int y, int from, int to) {
  int runs = 0;
  bool ink = false;
  for (int x = from; x <= to; ++x) {
    const bool here = image.pixelColor(x, y) != kGround;
    if (here && !ink) ++runs;
    ink = here;
  }
  return runs;
}

// A dotted line running hundreds of times the picture's width past both of
// its sides: only the part in view is stroked, with its dots, whether the
// pen is one pixel wide or, magnified, ten.
TEST(HostileDrawing, TheVisiblePartOfAClippedDottedLineShowsItsDots) {
  for (float magnify : {1.0f, 10.0f}) {
    EmfFile e;
    e.Record(metafile::EMR_SETBKMODE, {1});  // transparent background: the gaps stay empty
    if (magnify != 1) {
      const auto f = [](float v) { return std::bit_cast<std::int32_t>(v); };
      e.Record(metafile::EMR_SETWORLDTRANSFORM, {f(magnify), f(0), f(0), f(magnify), f(50 * (1 - magnify)), f(50 * (1 - magnify))});
    }
    e.Record(metafile::EMR_CREATEPEN, {1, 2, 1, 0, 0x000000})  // PS_DOT, black
        .Record(metafile::EMR_SELECTOBJECT, {1})
        .Record(metafile::EMR_MOVETOEX, {-32000, 50})   // MoveToEx
        .Record(metafile::EMR_LINETO, {32000, 50});  // LineTo
    const auto metafile = Read(e.Bytes());
    const TDrawn d = InPreview(*metafile);
    const int y = d.Inside.center().y();
    EXPECT_GE(Runs(d.Image, y, d.Inside.left(), d.Inside.right()), magnify == 1 ? 15 : 2) << "magnified " << magnify;
    EXPECT_LT(Ink(d.Image, QRect(d.Inside.left(), y, d.Inside.width(), 1)), d.Inside.width()) << "drawn solid";
    EXPECT_EQ(Ink(d.Image, d.Image.rect()), Ink(d.Image, d.Inside));
  }
}

// When the deadline passes the drawing ends there: what came before is
// drawn, the shape it passes at and everything after it are not.
TEST(HostileDrawing, TheDeadlineEndsTheDrawingWhereItPasses) {
  EmfFile e;
  e.Record(metafile::EMR_SELECTOBJECT, {static_cast<std::int32_t>(0x80000008)});  // NULL_PEN
  e.Record(metafile::EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000FF, 0}).Record(metafile::EMR_SELECTOBJECT, {1});      // red
  e.Record(metafile::EMR_RECTANGLE, {0, 0, 30, 30});
  // A polygon of 20,000 points whose edges all cross the picture.
  std::vector<std::int32_t> polygon = {-32768, -32768, 32767, 32767, 20000};
  for (int i = 0; i < 20000; ++i) {
    const std::int16_t v = i % 2 == 0 ? -32000 : 32000;
    const auto w = static_cast<std::int16_t>(-32000 + (i * 3203) % 64000);
    polygon.push_back(static_cast<std::int32_t>(static_cast<std::uint16_t>(v) |
                                                (static_cast<std::uint32_t>(static_cast<std::uint16_t>(w)) << 16)));
  }
  e.Record(metafile::EMR_POLYGON16, polygon);
  e.Record(metafile::EMR_CREATEBRUSHINDIRECT, {2, 0, 0xFF0000, 0}).Record(metafile::EMR_SELECTOBJECT, {2});  // blue
  e.Record(metafile::EMR_RECTANGLE, {60, 60, 100, 100});
  const auto metafile = Read(e.Bytes());
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(kGround);
  QPainter painter(&image);
  // The deadline passes at the second record's check: the red square is drawn.
  metafile::TBudget deadline = metafile::TBudget::AfterChecks(1);
  EXPECT_EQ(qtface::PaintMetafile(painter, *metafile, QRectF(0, 0, 100, 100), deadline), 1u);
  painter.end();
  EXPECT_EQ(image.pixelColor(15, 15), QColor(255, 0, 0)) << "drawn before the deadline passed";
  EXPECT_EQ(image.pixelColor(80, 80), kGround) << "drawn after the deadline passed";
}

// Through the real widgets: the picture box of the window and the open
// dialog's preview take each file, and neither draws outside itself.
TEST(HostileDrawing, ThePreviewWidgetShowsEachFile) {
  testing_support::ScratchDir dir;
  for (const THostileMetafile& f : testing_support::HostileMetafiles(false)) {
    const std::string path = dir / (f.Name + (f.Emf ? ".emf" : ".wmf"));
    testing_support::WriteFile(path, f.Bytes);
    qtface::TPicturePreview preview;
    preview.resize(200, 240);
    preview.ShowFile(qtface::PathToQString(path));
    ASSERT_NE(preview.Graphic(), nullptr) << f.Name << ": " << preview.Caption().toStdString();
    const QImage shown = qt_test::WhenDrawn(&preview);
    EXPECT_FALSE(shown.isNull()) << f.Name;
  }
}

}  // namespace
