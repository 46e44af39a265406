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
  if (!Begin(target)) return 0;
  const std::size_t count = std::min(metafile_.Records().size(), records_);
  for (std::size_t i = 0; i < count; ++i)
    if (!Record(i)) return i;
  return count;
}

bool TDrawing::Begin(const QRectF& target) {
  const metafile::TMetaRect to{target.left(), target.top(), target.right(), target.bottom()};
  toTarget_ = metafile_.MapFrameTo(to);
  if (toTarget_.M11 == 0 || toTarget_.M22 == 0) return false;

  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  outer_ = painter_.transform();
  outerMap_ = {outer_.m11(), outer_.m12(), outer_.m21(), outer_.m22(), outer_.dx(), outer_.dy()};
  painter_.setClipRect(target, Qt::IntersectClip);
  baseClip_ = painter_.clipRegion();
  // What can be seen, in the coordinates the records are drawn in: the
  // target under the painter's own transform, within its clip and device.
  seen_ = outer_.mapRect(painter_.clipBoundingRect()).intersected(QRectF(painter_.window()));
  if (seen_.isEmpty()) return false;
  everything_ = seen_.toAlignedRect();
  corner_ = outer_.map(target.topLeft());
  clip_ = 0;
  visible_ = seen_;
  return true;
}

bool TDrawing::Record(std::size_t index) {
  if (budget_.Passed()) return false;
  const TMetaRecord& r = metafile_.Records()[index];
  const metafile::TMetaStyle& style = metafile_.StyleOf(r);
  if (style.Clip != clip_) {
    painter_.setTransform(outer_);
    painter_.setClipRegion(baseClip_);
    visible_ = seen_;
    clip_ = 0;
    if (style.Clip != 0) {
      painter_.setTransform(QTransform());
      const QRegion* region = ClipRegion(style.Clip, toTarget_.Then(outerMap_), everything_);
      if (region == nullptr) return false;
      painter_.setClipRegion(*region, Qt::IntersectClip);
      visible_ = seen_.intersected(QRectF(region->boundingRect()));
    }
    clip_ = style.Clip;
  }
  if (visible_.isEmpty()) return true;
  // Records are drawn in the painter's device coordinates from here: its
  // own transform, if any, comes last.
  const TMetaTransform m = metafile_.TransformOf(r).Then(toTarget_).Then(outerMap_);
  painter_.setTransform(QTransform());
  switch (r.Kind) {
    case metafile::TMetaRecordKind::Text:
      return Text(r, m, visible_);
    case metafile::TMetaRecordKind::Blit:
      return Blit(r, m, visible_);
    default:
      return Shape(r, m, visible_);
  }
}

}  // namespace qtface::drawing

namespace qtface {

std::size_t PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target,
                          metafile::TBudget& budget, std::size_t records) {
  if (target.isEmpty()) return 0;
  painter.save();
  const std::size_t drawn = drawing::TDrawing(painter, metafile, budget, records).Run(target);
  painter.restore();
  return drawn;
}

void PaintMetafile(QPainter& painter, const metafile::TMetafile& metafile, const QRectF& target) {
  metafile::TBudget budget;
  PaintMetafile(painter, metafile, target, budget);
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
