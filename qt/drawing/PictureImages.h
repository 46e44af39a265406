#pragma once
// The views' pictures drawn into images, as the views then paint them: the
// picture box's unscaled corner and the preview's shrunk picture, each on a
// transparent ground of the view's size in device pixels. Safe on any one
// thread at a time; a requested stop ends the drawing at its next check.
#include <QImage>
#include <QSize>
#include <stop_token>

#include "pictures/Graphic.h"

namespace qtface {

// The picture box's picture for a box of `box` logical pixels.
QImage CornerImage(const pictures::TGraphic& graphic, QSize box, qreal ratio, const std::stop_token& stop);
// The preview's picture fitted and centred in `area` logical pixels.
QImage FittedImage(const pictures::TGraphic& graphic, QSize area, qreal ratio, const std::stop_token& stop);

}  // namespace qtface
