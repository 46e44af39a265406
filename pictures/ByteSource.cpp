/*
 * Read clips a request to the source's size and shrinks its buffer to what ReadAt returns; the
 * memory source copies from its span.
 */
#include "pictures/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace pictures {

std::vector<std::uint8_t> TByteSource::Read(std::uint64_t offset, std::size_t count) const {
  const std::uint64_t size = Size();
  if (offset >= size) return {};
  if (count > size - offset) count = static_cast<std::size_t>(size - offset);
  std::vector<std::uint8_t> bytes(count);
  bytes.resize(ReadAt(offset, bytes));
  return bytes;
}

std::size_t TMemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset >= bytes_.size()) return 0;
  // Clipped to the bytes left, so a read near the end returns fewer than asked.
  const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
  if (n > 0) std::memcpy(out.data(), bytes_.data() + offset, n);
  return n;
}

}  // namespace pictures
