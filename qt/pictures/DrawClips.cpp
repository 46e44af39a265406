#include "qt/pictures/DrawClips.h"

#include <QImage>

#include "qt/pictures/MetafileDrawing.h"

namespace qtface::drawing {
namespace {

// Clips kept combined, for records that take turns between a few.
constexpr std::size_t kKeptClips = 8;

}  // namespace

QPainterPath DevicePath(const TMetafile& metafile, const metafile::TMetaClip& c, const TMetaTransform& toDevice) {
  QPainterPath path;
  path.setFillRule(c.FillRule == metafile::TMetaFillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill);
  const std::span<const TMetaPoint> points = metafile.PointsOf(c);
  std::size_t at = 0;
  auto next = [&](QPointF& p) {
    if (at >= points.size()) return false;
    p = Device(toDevice, points[at++]);
    return Reasonable(p);
  };
  QPointF a, b, e;
  for (metafile::TMetaVerb verb : metafile.VerbsOf(c)) {
    switch (verb) {
      case metafile::TMetaVerb::MoveTo:
        if (!next(a)) return {};
        path.moveTo(a);
        break;
      case metafile::TMetaVerb::LineTo:
        if (!next(a)) return {};
        path.lineTo(a);
        break;
      case metafile::TMetaVerb::CubicTo:
        if (!next(a) || !next(b) || !next(e)) return {};
        path.cubicTo(a, b, e);
        break;
      case metafile::TMetaVerb::Close:
        path.closeSubpath();
        break;
    }
  }
  return path;
}

// The pixels a path fills within `everything`, as a region: the path is
// rasterised there without smoothing and read back row by row, so that a
// clip costs the pixels it covers whatever its shape.
QRegion RegionOf(const QPainterPath& path, const QRect& everything) {
  if (path.isEmpty()) return {};
  if (path.elementCount() == 5 || path.elementCount() == 4) {
    // A rectangle along the axes, as most clips are: exact and at no cost.
    const QRectF box = path.boundingRect();
    bool axisAligned = true;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPointF p = path.elementAt(i);
      axisAligned = axisAligned && (p.x() == box.left() || p.x() == box.right()) &&
                    (p.y() == box.top() || p.y() == box.bottom()) && !path.elementAt(i).isCurveTo();
    }
    if (axisAligned) {
      const QRect pixels(QPoint(static_cast<int>(std::lround(std::clamp(box.left(), -1e9, 1e9))),
                                static_cast<int>(std::lround(std::clamp(box.top(), -1e9, 1e9)))),
                         QPoint(static_cast<int>(std::lround(std::clamp(box.right(), -1e9, 1e9))) - 1,
                                static_cast<int>(std::lround(std::clamp(box.bottom(), -1e9, 1e9))) - 1));
      return QRegion(pixels.intersected(everything));
    }
  }
  QImage mask(everything.size(), QImage::Format_Grayscale8);
  if (mask.isNull()) return {};
  mask.fill(0);
  {
    QPainter p(&mask);
    p.translate(-everything.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
  }
  std::vector<QRect> spans;
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < mask.width();) {
      if (row[x] < 128) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < mask.width() && row[x] >= 128) ++x;
      spans.emplace_back(everything.left() + from, everything.top() + y, x - from, 1);
    }
  }
  QRegion region;
  region.setRects(spans.data(), static_cast<int>(spans.size()));
  return region;
}

const QRegion& TDrawing::ClipRegion(std::uint32_t index, const TMetaTransform& toDevice, const QRect& everything) {
  for (const auto& [kept, region] : clips_)
    if (kept == index) return region;
  // The steps back to the one that starts afresh, then each in turn.
  std::vector<const metafile::TMetaClip*> steps;
  for (std::uint32_t at = index; at != 0;) {
    const metafile::TMetaClip& c = metafile_.Clips().at(at);
    steps.push_back(&c);
    if (c.Mode == metafile::TRegionMode::Copy) break;
    at = c.Parent;
  }
  QRegion region(everything);
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const QRegion shape = RegionOf(DevicePath(metafile_, **it, toDevice), everything);
    switch ((*it)->Mode) {
      case metafile::TRegionMode::And:
        region &= shape;
        break;
      case metafile::TRegionMode::Or:
        region |= shape;
        break;
      case metafile::TRegionMode::Xor:
        region ^= shape;
        break;
      case metafile::TRegionMode::Diff:
        region -= shape;
        break;
      case metafile::TRegionMode::Copy:
        region = shape;
        break;
    }
  }
  if (clips_.size() >= kKeptClips) clips_.erase(clips_.begin());
  clips_.emplace_back(index, std::move(region));
  return clips_.back().second;
}

}  // namespace qtface::drawing
