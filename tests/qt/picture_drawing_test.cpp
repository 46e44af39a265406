// Drawing a bitmap too large to be held whole: the open-picture dialog's
// preview shows the whole picture from the thumbnail its reader kept, and
// the picture box draws the corner it kept, however large the box is drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "pictures/Bitmap.h"
#include "pictures/BmpReader.h"
#include "qt/pictures/PictureDrawing.h"
#include "qt/PicturePreview.h"
#include "qt/QtText.h"
#include "runtime/components/Picture.h"
#include "tests/qt/qt_support.h"

namespace qt_test {
namespace {

constexpr pictures::TColor kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000, kWhite = 0x00FFFFFF;

// 1600 x 1200 in quadrants: red, green above; blue, white below. Only the
// red quadrant lies in the corner a bitmap keeps.
std::unique_ptr<pictures::TGraphic> Quadrants(const QTemporaryDir& dir, rt::TLoadFor use) {
  const std::string path = dir.filePath(QStringLiteral("quadrants.bmp")).toStdString();
  WriteBmp(path, 1600, 1200, [](std::int32_t x, std::int32_t y) {
    if (y < 600) return x < 800 ? kRed : kGreen;
    return x < 800 ? kBlue : kWhite;
  });
  return rt::LoadGraphicFromFile(path, use);
}

QImage Fitted(const pictures::TGraphic& graphic) {
  QImage canvas(160, 160, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  qtface::DrawPictureFitted(painter, graphic, QRect(0, 0, 160, 160));
  return canvas;
}

TEST(PictureDrawing, ThePreviewOfALargeBitmapShowsTheWholePicture) {
  QTemporaryDir dir;
  const QImage canvas = Fitted(*Quadrants(dir, rt::TLoadFor::Preview));
  // Shrunk to 160 x 120 and centred: 20 rows of the area above and below.
  EXPECT_EQ(canvas.pixel(80, 10), qRgb(0, 0, 0));
  const struct {
    int X, Y;
    QRgb Colour;
  } expected[] = {{40, 50, qRgb(255, 0, 0)},  {120, 50, qRgb(0, 255, 0)},      {40, 110, qRgb(0, 0, 255)},
                  {120, 110, qRgb(255, 255, 255)}, {159, 139, qRgb(255, 255, 255)}, {0, 20, qRgb(255, 0, 0)}};
  for (const auto& e : expected) EXPECT_EQ(canvas.pixel(e.X, e.Y), e.Colour) << e.X << "," << e.Y;
  // Read for the window, the bitmap has only its corner: shrunk, it would
  // show a picture that is not there, so nothing is drawn.
  QImage blank(160, 160, QImage::Format_RGB32);
  blank.fill(Qt::black);
  EXPECT_EQ(Fitted(*Quadrants(dir, rt::TLoadFor::Window)), blank);

  // The dialog's preview reads its picture for a preview.
  qtface::TPicturePreview preview;
  preview.ShowFile(dir.filePath(QStringLiteral("quadrants.bmp")));
  ASSERT_NE(preview.Graphic(), nullptr);
  EXPECT_EQ(preview.Caption(), QStringLiteral("1600 \u00D7 1200"));
  EXPECT_EQ(Fitted(*preview.Graphic()), canvas);
}

TEST(PictureDrawing, TheBoxDrawsNoMoreThanTheBitmapKeeps) {
  QTemporaryDir dir;
  const auto graphic = Quadrants(dir, rt::TLoadFor::Window);
  const auto& bitmap = static_cast<const pictures::TBitmap&>(*graphic);
  // A box drawn at more than the largest scale the kept corner covers.
  const QImage corner = qtface::BitmapCorner(bitmap, QSize(4000, 4000));
  ASSERT_EQ(corner.size(), QSize(pictures::kBmpKeptColumns, pictures::kBmpKeptRows));
  EXPECT_EQ(corner.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(corner.pixel(pictures::kBmpKeptColumns - 1, pictures::kBmpKeptRows - 1), qRgb(255, 0, 0));
  // Within the kept corner the box is drawn as the picture is.
  EXPECT_EQ(qtface::BitmapCorner(bitmap, QSize(51, 54)).size(), QSize(51, 54));
}

}  // namespace
}  // namespace qt_test
