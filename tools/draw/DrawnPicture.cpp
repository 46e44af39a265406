#include "tools/draw/DrawnPicture.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include "qt/pictures/PictureDrawing.h"

namespace tools {

std::string WriteDrawnPicture(const pictures::TGraphic& graphic, const std::string& path) {
  const std::int64_t width = graphic.Width(), height = graphic.Height();
  if (width <= 0 || height <= 0) return "the picture is empty: nothing to draw";
  if (width * height > kMaxDrawnPixels)
    return "the picture is too large to draw (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; at most " + std::to_string(kMaxDrawnPixels) + ")";
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image.isNull()) return "no memory for a picture of " + std::to_string(width) + " x " + std::to_string(height);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // The box's own drawing, given a box as large as the picture on a
    // device of one pixel to one picture pixel.
    qtface::DrawPictureCorner(painter, graphic, image.size(), 1.0);
  }
  if (!image.save(QString::fromStdString(path), "PNG")) return "cannot write " + path;
  return {};
}

}  // namespace tools
