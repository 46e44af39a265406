#include "qt/drawing/PictureImages.h"

#include <QPainter>
#include <cmath>

#include "qt/pictures/PictureDrawing.h"

namespace qtface {
namespace {

// A transparent image covering `size` logical pixels at `ratio`, rounded outwards.
QImage Ground(QSize size, qreal ratio) {
  if (ratio <= 0) ratio = 1.0;
  QImage image(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

QImage CornerImage(const pictures::TGraphic& graphic, QSize box, qreal ratio, const std::stop_token& stop) {
  QImage image = Ground(box, ratio);
  if (image.isNull()) return image;
  QPainter painter(&image);
  DrawPictureCorner(painter, graphic, box, image.devicePixelRatio(), stop);
  return image;
}

QImage FittedImage(const pictures::TGraphic& graphic, QSize area, qreal ratio, const std::stop_token& stop) {
  QImage image = Ground(area, ratio);
  if (image.isNull()) return image;
  QPainter painter(&image);
  DrawPictureFitted(painter, graphic, QRect(QPoint(0, 0), area), stop);
  return image;
}

}  // namespace qtface
