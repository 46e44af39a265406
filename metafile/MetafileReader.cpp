#include "metafile/MetafileReader.h"

#include <cmath>
#include <vector>

#include "pictures/DecodeError.h"
#include "metafile/Formats.h"

namespace metafile {

std::int32_t ScreenPixels(double value) {
  const double v = std::round(std::fabs(value));
  if (!(v < 2147483647.0)) throw pictures::DecodeError(pictures::DecodeFailure::Malformed, "picture size out of range");
  return static_cast<std::int32_t>(v);
}

std::unique_ptr<TMetafile> ReadMetafileFile(const pictures::TByteSource& file, MetafileFormat format) {
  if (file.Size() > metafile::kMaxMetafileBytes)
    throw pictures::DecodeError(pictures::DecodeFailure::TooLarge, "metafile too large");
  const std::vector<std::uint8_t> bytes = file.Read(0, static_cast<std::size_t>(file.Size()));
  return ReadMetafile(bytes, format);
}

std::unique_ptr<TMetafile> ReadMetafile(std::span<const std::uint8_t> data, MetafileFormat format) {
  TBudget budget(TBudgetLimits::Reading());
  return ReadMetafile(data, format, budget);
}

std::unique_ptr<TMetafile> ReadMetafile(std::span<const std::uint8_t> data, MetafileFormat format, TBudget& budget) {
  if (data.size() > metafile::kMaxMetafileBytes)
    throw pictures::DecodeError(pictures::DecodeFailure::TooLarge, "metafile too large");
  return format == MetafileFormat::Enhanced ? metafile::ReadEmf(data, budget) : metafile::ReadWmf(data, budget);
}

}  // namespace metafile
