#include "qt/pictures/MetafilePainter.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include "metafile/Metafile.h"
#include "qt/pictures/DrawClips.h"
#include "qt/pictures/DrawStyle.h"
#include "qt/pictures/MetafileDrawing.h"

namespace qtface::drawing {

std::size_t TDrawing::Run(const QRectF& target) {
  const metafile::TMetaRect to{target.left(), target.top(), target.right(), target.bottom()};
  const TMetaTransform toTarget = metafile_.MapFrameTo(to);
  if (toTarget.M11 == 0 || toTarget.M22 == 0) return 0;

  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  const QTransform outer = painter_.transform();
  const TMetaTransform outerMap{outer.m11(), outer.m12(), outer.m21(), outer.m22(), outer.dx(), outer.dy()};
  painter_.setClipRect(target, Qt::IntersectClip);
  const QRegion baseClip = painter_.clipRegion();
  // What can be seen, in the coordinates the records are drawn in: the
  // target under the painter's own transform, within its clip and device.
  const QRectF seen = outer.mapRect(painter_.clipBoundingRect()).intersected(QRectF(painter_.window()));
  if (seen.isEmpty()) return 0;
  const QRect everything = seen.toAlignedRect();

  std::uint32_t clip = 0;
  QRectF visible = seen;
  const std::vector<TMetaRecord>& records = metafile_.Records();
  const std::size_t count = std::min(records.size(), records_);
  for (std::size_t i = 0; i < count; ++i) {
    if (deadline_.Passed()) return i;
    const TMetaRecord& r = records[i];
    const metafile::TMetaStyle& style = metafile_.StyleOf(r);
    if (style.Clip != clip) {
      painter_.setTransform(outer);
      painter_.setClipRegion(baseClip);
      visible = seen;
      if (style.Clip != 0) {
        painter_.setTransform(QTransform());
        const QRegion& region = ClipRegion(style.Clip, toTarget.Then(outerMap), everything);
        painter_.setClipRegion(region, Qt::IntersectClip);
        visible = seen.intersected(QRectF(region.boundingRect()));
      }
      clip = style.Clip;
    }
    if (visible.isEmpty()) continue;
    // Records are drawn in the painter's device coordinates from here: its
    // own transform, if any, comes last.
    const TMetaTransform m = metafile_.TransformOf(r).Then(toTarget).Then(outerMap);
    painter_.setTransform(QTransform());
    bool more = true;
    switch (r.Kind) {
      case metafile::TMetaRecordKind::Text:
        more = Text(r, m, visible);
        break;
      case metafile::TMetaRecordKind::Blit:
        more = Blit(r, m, visible);
        break;
      default: more = Shape(r, m, visible); break;
    }
    if (!more) return i;
  }
  return count;
}

}  // namespace qtface::drawing

namespace qtface {

std::size_t PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target,
                          TDeadline& deadline, std::size_t records) {
  if (target.isEmpty()) return 0;
  painter.save();
  const std::size_t drawn = drawing::TDrawing(painter, metafile, deadline, records).Run(target);
  painter.restore();
  return drawn;
}

void PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target) {
  TDeadline deadline;
  PaintMetafile(painter, metafile, target, deadline);
}

bool CombinesBits(const metafile::TMetafile& metafile) {
  for (const metafile::TMetaStyle& style : metafile.List().Styles)
    if (style.Rop2 != metafile::kR2CopyPen) return true;
  for (const metafile::TMetaBlit& blit : metafile.List().Blits) {
    const drawing::TBlitOp op = drawing::BlitOpOf(blit.Rop, blit.HasSource);
    if ((op.Source && op.SourceMode != QPainter::CompositionMode_SourceOver) ||
        (op.Brush && op.BrushMode != QPainter::CompositionMode_SourceOver))
      return true;
  }
  return false;
}

}  // namespace qtface
