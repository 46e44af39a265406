#include "pictures/MetafileRecords.h"

#include <algorithm>

namespace rt::metafile {
namespace {

// What a pattern brush is drawn in.
constexpr TColor kPatternGrey = 0x808080;

}  // namespace

TColor ColorRef(std::uint32_t v) {
  if ((v >> 24) == 0x01) return 0x000000;
  return v & 0xFFFFFF;
}

TMetaBrush LogBrush(std::uint32_t style, TColor color, std::uint32_t hatch) {
  TMetaBrush brush;
  brush.Color = color;
  switch (style) {
    case 0: brush.Style = TMetaBrushStyle::Solid; break;
    case 1: brush.Style = TMetaBrushStyle::Null; break;
    case 2:
      brush.Style = hatch <= 5 ? TMetaBrushStyle::Hatched : TMetaBrushStyle::Solid;
      brush.Hatch = static_cast<TMetaHatch>(std::min<std::uint32_t>(hatch, 5));
      break;
    default: brush = PatternBrush(); break;
  }
  return brush;
}

TMetaBrush PatternBrush() {
  TMetaBrush brush;
  brush.Style = TMetaBrushStyle::Pattern;
  brush.Color = kPatternGrey;
  return brush;
}

void SetPenEnds(TMetaPen& pen, std::uint32_t style) {
  pen.Cap = static_cast<TMetaPenCap>(std::min<std::uint32_t>((style >> 8) & 0x0F, 2));
  pen.Join = static_cast<TMetaPenJoin>(std::min<std::uint32_t>((style >> 12) & 0x0F, 2));
}

}  // namespace rt::metafile
