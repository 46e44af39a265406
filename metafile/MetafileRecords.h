#pragma once
// Fields that EMF and WMF records store alike, only in words of different
// widths.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/ByteReader.h"
#include "metafile/Budget.h"
#include "metafile/Metafile.h"

namespace metafile {

// A COLORREF, 0x00BBGGRR. 0x01 in the high byte makes it an index into a
// logical palette, which is not kept; such colours are drawn black.
pictures::TColor ColorRef(std::uint32_t v);

// A LOGBRUSH of the given style, colour and hatch.
TMetaBrush LogBrush(std::uint32_t style, pictures::TColor color, std::uint32_t hatch);
// A brush of a pattern bitmap, the player's pattern `pattern`; 0 for a
// bitmap that is not kept, which is drawn grey.
TMetaBrush PatternBrush(std::uint32_t pattern = 0);
// A pen wider than one logical unit draws its dashes solid, as GDI's
// CreatePen makes it.
void SolidWhenWide(TMetaPen& pen);
// The end cap and the join of a pen's style bits.
void SetPenEnds(TMetaPen& pen, std::uint32_t style);

// `count` items of `itemSize` bytes must fit in what is left of the record;
// a larger count is a damaged record, not a short read.
void NeedItems(const pictures::ByteReader& r, std::size_t count, std::size_t itemSize);
// `count` points of x and y, 16-bit or (wide) 32-bit each; TooLarge for
// more than one shape may hold or than is left of the budget's points.
std::vector<TMetaPoint> ReadPoints(pictures::ByteReader& r, std::size_t count, bool wide, const TBudget& budget);

// The framing of the record list, which ends with an EOF record. The head
// of the record at `at`: Truncated when the list ends before it.
pictures::ByteReader RecordHead(std::span<const std::uint8_t> records, std::size_t at, std::size_t headBytes);
// The record at `at` that its head says takes `bytes`: Malformed when that
// is less than the head, Truncated when it runs past the end of the list.
std::span<const std::uint8_t> RecordAt(std::span<const std::uint8_t> records, std::size_t at, std::size_t headBytes,
                                       std::uint64_t bytes);

}  // namespace metafile
