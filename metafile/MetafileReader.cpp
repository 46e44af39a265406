#include "pictures/MetafileReader.h"

#include <vector>

#include "pictures/DecodeError.h"
#include "pictures/MetafilePlayer.h"

namespace rt {

std::unique_ptr<TMetafile> ReadMetafileFile(const TByteSource& file, MetafileFormat format) {
  if (file.Size() > metafile::kMaxMetafileBytes) throw DecodeError(DecodeFailure::TooLarge, "metafile too large");
  const std::vector<std::uint8_t> bytes = file.Read(0, static_cast<std::size_t>(file.Size()));
  return ReadMetafile(bytes, format);
}

std::unique_ptr<TMetafile> ReadMetafile(std::span<const std::uint8_t> data, MetafileFormat format) {
  if (data.size() > metafile::kMaxMetafileBytes) throw DecodeError(DecodeFailure::TooLarge, "metafile too large");
  return format == MetafileFormat::Enhanced ? metafile::ReadEmf(data) : metafile::ReadWmf(data);
}

}  // namespace rt
