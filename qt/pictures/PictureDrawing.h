#pragma once
// Drawing the program's pictures with Qt: the picture box's unscaled corner
// and the open-picture dialog's shrunk preview.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <string>

#include "pictures/Bitmap.h"
#include "pictures/Graphic.h"
#include "pictures/Icon.h"

namespace qtface {

// The top-left corner of a bitmap, at most `size` device pixels and no more
// than the bitmap keeps, one picture pixel to one image pixel.
QImage BitmapCorner(const pictures::TBitmap& bitmap, QSize size);
// The same corner of an icon, with its alpha (not premultiplied).
QImage IconCorner(const pictures::TIcon& icon, QSize size);

// Draws the picture's top-left corner at the painter's origin, one picture
// pixel to one device pixel, clipped to `box` (logical pixels from the
// origin). devicePixelRatio is that of the painted device.
void DrawPictureCorner(QPainter& painter, const pictures::TGraphic& graphic, QSize box, qreal devicePixelRatio);

// The whole picture at its natural size on white, drawn by the picture
// box's own code: a null image, and in `why` the reason, when it cannot be
// drawn whole (it is empty, larger than kMaxPixels, a bitmap that keeps
// only its corner, or a metafile whose drawing spent its budget).
QImage WholePicture(const pictures::TGraphic& graphic, std::string& why);

// The largest size of the picture's proportions within `area` that is not
// larger than the picture itself; at least 1 x 1 for a non-empty picture.
QSize FittedSize(QSize picture, QSize area);
// Draws the whole picture shrunk to FittedSize and centred in `area`; a
// bitmap through its thumbnail (nothing for a large bitmap read without one).
void DrawPictureFitted(QPainter& painter, const pictures::TGraphic& graphic, const QRect& area);

}  // namespace qtface
