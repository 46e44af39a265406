#pragma once
// Draws a metafile picture with QPainter, as the platform plays a metafile
// into a rectangle: the picture's frame fills `target`, nothing is drawn
// outside it, and the ground under the drawing is left as it is. Shapes are
// cut to what can be seen before Qt gets them, and one drawing does no more
// work than its budget (DrawBudget.h) allows, whatever the file holds.
#include <QRect>
#include <QRectF>

class QPainter;

namespace rt {
class TMetafile;
}

namespace qtface {

void PaintMetafile(QPainter& painter, const rt::TMetafile& metafile, const QRectF& target);
inline void PaintMetafile(QPainter& painter, const rt::TMetafile& metafile, QRect target) {
  PaintMetafile(painter, metafile, QRectF(target));
}

}  // namespace qtface
