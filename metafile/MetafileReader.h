#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "pictures/ByteSource.h"
#include "metafile/Budget.h"
#include "metafile/Metafile.h"

namespace metafile {

// Reads an EMF or WMF file. Throws DecodeError: TooLarge for a file beyond
// the reader's limits, another reason for a damaged one.
std::unique_ptr<TMetafile> ReadMetafileFile(const pictures::TByteSource& file, MetafileFormat format);

// The same over bytes in memory; the file reader ends here.
std::unique_ptr<TMetafile> ReadMetafile(std::span<const std::uint8_t> data, MetafileFormat format);
// The same charged to `budget` (TBudgetLimits::Reading() for the above); a
// part of it that runs out refuses the file with TooLarge.
std::unique_ptr<TMetafile> ReadMetafile(std::span<const std::uint8_t> data, MetafileFormat format, TBudget& budget);

}  // namespace metafile
