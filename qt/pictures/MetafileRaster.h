#pragma once
// A metafile drawn once into an image, and that image kept: the picture box
// and the open dialog's preview paint a metafile again at every expose, and
// copy the image each time instead of playing the records again. Raster
// operations are exact there too: they combine the drawing's own pixels.
#include <QImage>
#include <QRectF>
#include <QSize>
#include <stop_token>

#include "metafile/Budget.h"

namespace metafile {
class TMetafile;
}

namespace qtface {

// The picture drawn with its frame onto `target` (pixels of the image, which
// the target may reach past) in an image of `size`, with a budget of the
// usual limits: premultiplied ARGB, transparent where nothing is drawn. A
// null image for one too large to hold. The last few are kept for the next
// call with the same picture, size and target; a drawing that `stop` ended
// (the picture is no longer wanted) is not.
QImage MetafileImage(const metafile::TMetafile& metafile, QSize size, const QRectF& target,
                     std::stop_token stop = {});

// The same drawn anew and charged to `budget`, its image's pixels among the
// rest: a null image when they are more than the budget holds. The drawing
// is whole unless the budget is Spent() after it.
QImage DrawMetafile(const metafile::TMetafile& metafile, QSize size, const QRectF& target, metafile::TBudget& budget);

// Forgets the images kept: what the benchmarks draw a picture anew with.
void ForgetMetafileImages();

}  // namespace qtface
