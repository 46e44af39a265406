#include "qt/pictures/PictureDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/Canvas.h"
#include "metafile/Metafile.h"
#include "qt/pictures/MetafileRaster.h"

namespace qtface {
namespace {

QRgb RgbOf(pictures::TColor colour) {
  return qRgb(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
              static_cast<int>((colour >> 16) & 0xFFu));
}

QSize Clipped(QSize size, std::int32_t width, std::int32_t height) {
  return QSize(std::clamp(size.width(), 0, std::max(width, 0)), std::clamp(size.height(), 0, std::max(height, 0)));
}

// The icon's pixel at (x, y); transparent where the decoder gave too few pixels.
std::uint32_t IconPixel(const pictures::TIcon& icon, std::int64_t x, std::int64_t y) {
  const std::vector<std::uint32_t>& argb = icon.Pixels();
  const std::int64_t index = y * static_cast<std::int64_t>(icon.Width()) + x;
  if (index < 0 || static_cast<std::uint64_t>(index) >= argb.size()) return 0;
  return argb[static_cast<std::size_t>(index)];
}

// Samples a picture into an image of `size`, nearest neighbour: pixel (x, y)
// shows the picture pixel whose area holds that pixel's top-left corner.
template <typename Pixel>
QImage Sampled(QSize size, std::int32_t width, std::int32_t height, QImage::Format format, Pixel pixel) {
  QImage image(size, format);
  if (image.isNull()) return image;
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::int64_t sy = static_cast<std::int64_t>(y) * height / size.height();
    for (int x = 0; x < size.width(); ++x) line[x] = pixel(static_cast<std::int64_t>(x) * width / size.width(), sy);
  }
  return image;
}

}  // namespace

QImage BitmapCorner(const pictures::TBitmap& bitmap, QSize size) {
  size = Clipped(size, bitmap.KeptWidth(), bitmap.KeptHeight());
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) return image;
  std::vector<pictures::TColor> row(static_cast<std::size_t>(size.width()));
  for (int y = 0; y < size.height(); ++y) {
    bitmap.ReadRow(y, 0, row);
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = RgbOf(row[static_cast<std::size_t>(x)]);
  }
  return image;
}

QImage IconCorner(const pictures::TIcon& icon, QSize size) {
  size = Clipped(size, icon.Width(), icon.Height());
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = IconPixel(icon, x, y);
  }
  return image;
}

void DrawPictureCorner(QPainter& painter, const pictures::TGraphic& graphic, QSize box, qreal devicePixelRatio,
                       const std::stop_token& stop) {
  if (box.isEmpty()) return;
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // The box's size in device pixels, rounded outwards: the clip trims the rest.
  const QSize device(static_cast<int>(std::ceil(box.width() * ratio)), static_cast<int>(std::ceil(box.height() * ratio)));
  painter.save();
  painter.setClipRect(QRect(QPoint(0, 0), box));
  switch (graphic.Kind()) {
    case pictures::TGraphicKind::Bitmap: {
      QImage image = BitmapCorner(static_cast<const pictures::TBitmap&>(graphic), device);
      image.setDevicePixelRatio(ratio);
      painter.drawImage(QPointF(0, 0), image);
      break;
    }
    case pictures::TGraphicKind::Icon: {
      QImage image = IconCorner(static_cast<const pictures::TIcon&>(graphic), device);
      image.setDevicePixelRatio(ratio);
      painter.drawImage(QPointF(0, 0), image);
      break;
    }
    case pictures::TGraphicKind::Metafile: {
      // The picture at its natural size in device pixels, drawn as far as
      // the box shows it.
      const QSize shown = QSize(graphic.Width(), graphic.Height()).boundedTo(device);
      const QImage image = MetafileImage(static_cast<const metafile::TMetafile&>(graphic), shown,
                                         QRectF(0, 0, graphic.Width(), graphic.Height()), stop);
      painter.drawImage(QRectF(0, 0, shown.width() / ratio, shown.height() / ratio), image);
      break;
    }
  }
  painter.restore();
}

QImage WholePicture(const pictures::TGraphic& graphic, std::string& why) {
  const std::int64_t width = graphic.Width(), height = graphic.Height();
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0) {
    why = "the picture is empty: nothing to draw";
    return {};
  }
  if (static_cast<std::uint64_t>(width * height) > metafile::kMaxPixels) {
    why = "the picture is too large to draw (" + size + "; at most " + std::to_string(metafile::kMaxPixels) + ")";
    return {};
  }
  const QSize whole(static_cast<int>(width), static_cast<int>(height));
  QImage image(whole, QImage::Format_RGB32);
  if (image.isNull()) {
    why = "no memory for a picture of " + size;
    return {};
  }
  image.fill(Qt::white);
  if (graphic.Kind() == pictures::TGraphicKind::Metafile) {
    metafile::TBudgetLimits limits;
    limits.Time = metafile::kMaxWholeDrawTime;
    metafile::TBudget budget(limits);
    const QImage drawn = DrawMetafile(static_cast<const metafile::TMetafile&>(graphic), whole,
                                      QRectF(0, 0, whole.width(), whole.height()), budget);
    if (drawn.isNull() || budget.Spent()) {
      why = std::string("the picture cannot be drawn whole: its drawing ran out of ") +
            metafile::BudgetPartName(budget.SpentOn());
      if (budget.SpentOn() != metafile::TBudgetPart::Time)
        why += " (at most " + std::to_string(budget.Limits().Counts[static_cast<std::size_t>(budget.SpentOn())]) + ")";
      else
        why += " (at most " + std::to_string(metafile::kMaxWholeDrawTime.count()) + " ms)";
      return {};
    }
    QPainter painter(&image);
    painter.drawImage(QPointF(0, 0), drawn);
    return image;
  }
  if (graphic.Kind() == pictures::TGraphicKind::Bitmap) {
    const auto& bitmap = static_cast<const pictures::TBitmap&>(graphic);
    if (bitmap.KeptWidth() < bitmap.Width() || bitmap.KeptHeight() < bitmap.Height()) {
      why = "the picture cannot be drawn whole: only its top-left " + std::to_string(bitmap.KeptWidth()) + " x " +
            std::to_string(bitmap.KeptHeight()) + " pixels are kept";
      return {};
    }
  }
  QPainter painter(&image);
  DrawPictureCorner(painter, graphic, whole, 1.0);
  return image;
}

QSize FittedSize(QSize picture, QSize area) {
  if (picture.isEmpty() || area.isEmpty()) return {};
  if (picture.width() <= area.width() && picture.height() <= area.height()) return picture;
  QSize fitted = picture.scaled(area, Qt::KeepAspectRatio);
  return fitted.expandedTo(QSize(1, 1));
}

void DrawPictureFitted(QPainter& painter, const pictures::TGraphic& graphic, const QRect& area,
                       const std::stop_token& stop) {
  const QSize fitted = FittedSize(QSize(graphic.Width(), graphic.Height()), area.size());
  if (fitted.isEmpty()) return;
  const QRect target(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2,
                     fitted.width(), fitted.height());
  switch (graphic.Kind()) {
    case pictures::TGraphicKind::Bitmap: {
      // A large bitmap holds only its corner of the picture; its thumbnail
      // samples the whole. Read without one, it has nothing true to show.
      const pictures::TBitmap* shown = static_cast<const pictures::TBitmap&>(graphic).Thumbnail();
      if (shown == nullptr) break;
      painter.drawImage(target.topLeft(),
                        Sampled(fitted, shown->Width(), shown->Height(), QImage::Format_RGB32,
                                [&](std::int64_t x, std::int64_t y) {
                                  return RgbOf(shown->GetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
                                }));
      break;
    }
    case pictures::TGraphicKind::Icon: {
      const auto& icon = static_cast<const pictures::TIcon&>(graphic);
      painter.drawImage(target.topLeft(), Sampled(fitted, icon.Width(), icon.Height(), QImage::Format_ARGB32,
                                                  [&](std::int64_t x, std::int64_t y) { return IconPixel(icon, x, y); }));
      break;
    }
    case pictures::TGraphicKind::Metafile: {
      const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
      const QSize pixels(static_cast<int>(std::ceil(fitted.width() * ratio)),
                         static_cast<int>(std::ceil(fitted.height() * ratio)));
      const QImage image = MetafileImage(static_cast<const metafile::TMetafile&>(graphic), pixels,
                                         QRectF(QPointF(0, 0), QSizeF(pixels)), stop);
      painter.drawImage(QRectF(target), image);
      break;
    }
  }
}

}  // namespace qtface
