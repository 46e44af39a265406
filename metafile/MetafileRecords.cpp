#include "metafile/MetafileRecords.h"

#include <algorithm>

#include "pictures/DecodeError.h"
#include "metafile/MetafilePlayer.h"

namespace metafile {
namespace {

// What a pattern brush is drawn in.
constexpr pictures::TColor kPatternGrey = 0x808080;

}  // namespace

pictures::TColor ColorRef(std::uint32_t v) {
  if ((v >> 24) == 0x01) return 0x000000;
  return v & 0xFFFFFF;
}

TMetaBrush LogBrush(std::uint32_t style, pictures::TColor color, std::uint32_t hatch) {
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

TMetaBrush PatternBrush(std::uint32_t pattern) {
  TMetaBrush brush;
  brush.Style = TMetaBrushStyle::Pattern;
  brush.Color = kPatternGrey;
  brush.Pattern = pattern;
  return brush;
}

void SolidWhenWide(TMetaPen& pen) {
  if (pen.Width > 1 && pen.Style >= TMetaPenStyle::Dash && pen.Style <= TMetaPenStyle::DashDotDot)
    pen.Style = TMetaPenStyle::Solid;
}

void SetPenEnds(TMetaPen& pen, std::uint32_t style) {
  pen.Cap = static_cast<TMetaPenCap>(std::min<std::uint32_t>((style >> 8) & 0x0F, 2));
  pen.Join = static_cast<TMetaPenJoin>(std::min<std::uint32_t>((style >> 12) & 0x0F, 2));
}

void NeedItems(const pictures::ByteReader& r, std::size_t count, std::size_t itemSize) {
  if (pictures::CheckedMul(count, itemSize) > r.Remaining())
    throw pictures::DecodeError(pictures::DecodeFailure::Malformed, "count exceeds the record");
}

std::vector<TMetaPoint> ReadPoints(pictures::ByteReader& r, std::size_t count, bool wide, const TBudget& budget) {
  NeedItems(r, count, wide ? 8 : 4);
  if (count > kMaxShapePoints || count > budget.Left(TBudgetPart::Points)) throw pictures::DecodeError(pictures::DecodeFailure::TooLarge, "too many points");
  std::vector<TMetaPoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = wide ? r.I32() : r.I16();
    points.push_back({x, static_cast<double>(wide ? r.I32() : r.I16())});
  }
  return points;
}

pictures::ByteReader RecordHead(std::span<const std::uint8_t> records, std::size_t at, std::size_t headBytes) {
  if (records.size() - at < headBytes) throw pictures::DecodeError(pictures::DecodeFailure::Truncated, "no EOF record");
  return pictures::ByteReader(records.subspan(at, headBytes));
}

std::span<const std::uint8_t> RecordAt(std::span<const std::uint8_t> records, std::size_t at, std::size_t headBytes,
                                       std::uint64_t bytes) {
  if (bytes < headBytes) throw pictures::DecodeError(pictures::DecodeFailure::Malformed, "bad record size");
  if (bytes > records.size() - at)
    throw pictures::DecodeError(pictures::DecodeFailure::Truncated, "record past the end");
  return records.subspan(at, static_cast<std::size_t>(bytes));
}

}  // namespace metafile
