#pragma once
// What the EMF and WMF readers share besides the player: the entry of each
// format, the picture size rule and the decoding of 8-bit text. Private to
// this folder; the rest of the program reads metafiles through
// MetafileReader.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "metafile/Budget.h"
#include "metafile/Metafile.h"

namespace metafile {

// Each reader charges `budget` with what it reads. nesting: how deep in
// other metafiles' images this one is held.
std::unique_ptr<TMetafile> ReadEmf(std::span<const std::uint8_t> data, TBudget& budget, int nesting = 0);
std::unique_ptr<TMetafile> ReadWmf(std::span<const std::uint8_t> data, TBudget& budget);

// A picture's width or height in screen pixels, rounded as MulDiv rounds;
// a size beyond 32 bits is a damaged file.
std::int32_t ScreenPixels(double value);

// 8-bit text of a font's character set, as UTF-16.
std::u16string DecodeCharSetText(std::span<const std::uint8_t> bytes, std::uint8_t charSet);

}  // namespace metafile
