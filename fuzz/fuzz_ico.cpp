// The icon reader on any bytes: it refuses them with a DecodeError or gives
// an icon of width x height pixels. Besides the entry the picture box shows,
// the first few entries are each read on their own.
#include <cstdint>
#include <cstdlib>

#include "pictures/ByteSource.h"
#include "pictures/DecodeError.h"
#include "pictures/IcoReader.h"

namespace {

constexpr std::size_t kEntriesRead = 4;

void Check(const pictures::TIcon& icon) {
  const std::size_t pixels = static_cast<std::size_t>(icon.Width()) * static_cast<std::size_t>(icon.Height());
  if (icon.Width() <= 0 || icon.Height() <= 0 || icon.Pixels().size() != pixels) std::abort();
  std::uint32_t sum = 0;
  for (std::uint32_t p : icon.Pixels()) sum += p;
  volatile std::uint32_t sink = sum;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pictures::TMemorySource file(std::span(data, size));
  try {
    Check(*pictures::ReadIcoFile(file));
  } catch (const pictures::DecodeError&) {
  }
  std::size_t entries = 0;
  try {
    entries = pictures::ReadIcoDirectory(file).size();
  } catch (const pictures::DecodeError&) {
  }
  for (std::size_t i = 0; i < entries && i < kEntriesRead; ++i) {
    try {
      Check(*pictures::ReadIcoEntry(file, i));
    } catch (const pictures::DecodeError&) {
    }
  }
  return 0;
}
