#pragma once
// Draws a metafile picture with QPainter, as the platform plays a metafile
// into a rectangle: the picture's frame fills `target`, nothing is drawn
// outside it, and the ground under the drawing is left as it is. Shapes are
// cut to what can be seen before Qt gets them, and every stage of a drawing
// is charged to its budget (metafile/Budget.h): the drawing stops where any
// part of it runs out, whatever the file holds.
#include <QRect>
#include <QRectF>
#include <cstddef>
#include <limits>

#include "metafile/Budget.h"

class QPainter;

namespace metafile {
class TMetafile;
}

namespace qtface {

// Draws the first `records` records, or fewer when the budget is spent;
// returns how many were drawn.
std::size_t PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target,
                          metafile::TBudget& budget, std::size_t records = std::numeric_limits<std::size_t>::max());
// The same with a budget of the usual limits from now.
void PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target);
inline void PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, QRect target) {
  PaintMetafile(painter, metafile, QRectF(target));
}

// Whether a record combines its bits with what lies under it (a raster
// operation other than plain drawing): such a drawing needs to know the
// ground it is drawn on.
bool CombinesBits(const metafile::TMetafile& metafile);

}  // namespace qtface
