#pragma once
// Fields that EMF and WMF records store alike, only in words of different
// widths.
#include <cstdint>

#include "pictures/Metafile.h"

namespace rt::metafile {

// A COLORREF, 0x00BBGGRR. 0x01 in the high byte makes it an index into a
// logical palette, which is not kept; such colours are drawn black.
TColor ColorRef(std::uint32_t v);

// A LOGBRUSH of the given style, colour and hatch.
TMetaBrush LogBrush(std::uint32_t style, TColor color, std::uint32_t hatch);
// A brush of a pattern bitmap: the bitmap is not kept, so it is drawn grey.
TMetaBrush PatternBrush();
// The end cap and the join of a pen's style bits.
void SetPenEnds(TMetaPen& pen, std::uint32_t style);

}  // namespace rt::metafile
