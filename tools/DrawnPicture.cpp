/*
 * Draws a graphic whole with the picture box's own Qt drawing code and saves it as PNG, returning
 * empty on success or the reason.
 */
#include "tools/DrawnPicture.h"

#include <QImage>
#include <QString>

#include "qt/pictures/PictureDrawing.h"

namespace tools {

std::string WriteDrawnPicture(const pictures::TGraphic& graphic, const std::string& path) {
  std::string why;
  const QImage image = qtface::WholePicture(graphic, why);
  if (image.isNull()) return why;
  if (!image.save(QString::fromStdString(path), "PNG")) return "cannot write " + path;
  return {};
}

}  // namespace tools
