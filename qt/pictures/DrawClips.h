#pragma once
// Clips in device pixels: each step's shape becomes a region of the pixels
// it covers, and the steps are combined as GDI's region modes combine them.
#include <QPainterPath>
#include <QRect>
#include <QRegion>

#include "metafile/Metafile.h"

namespace qtface::drawing {

// A clip step's shape, picture units taken to device pixels by `toDevice`;
// empty when a point is beyond reason.
QPainterPath DevicePath(const metafile::TMetafile& metafile, const metafile::TMetaClip& c,
                        const metafile::TMetaTransform& toDevice);

// The pixels a path fills within `everything`, as a region.
QRegion RegionOf(const QPainterPath& path, const QRect& everything);

}  // namespace qtface::drawing
