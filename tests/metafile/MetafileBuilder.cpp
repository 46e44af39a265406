#include "tests/metafile/MetafileBuilder.h"

#include "tests/BmpBuilder.h"

namespace testing_support {

EmfFile& EmfFile::Record(std::uint32_t type, const std::vector<std::int32_t>& params) {
  Put32(body_, type);
  Put32(body_, static_cast<std::uint32_t>(8 + 4 * params.size()));
  for (std::int32_t p : params) Put32(body_, static_cast<std::uint32_t>(p));
  return *this;
}

std::string EmfFile::Bytes(metafile::TMetaRect frame, metafile::TMetaRect bounds, std::uint16_t handles,
                           metafile::TMetaPoint devicePixels, metafile::TMetaPoint deviceMm) const {
  std::string f;
  Put32(f, 1);
  Put32(f, 88);
  for (double v : {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, frame.Left, frame.Top, frame.Right,
                   frame.Bottom})
    Put32(f, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
  Put32(f, 0x464D4520);
  Put32(f, 0x10000);
  const std::size_t total = 88 + body_.size() + 20;
  Put32(f, static_cast<std::uint32_t>(total));
  Put32(f, 0);  // record count, which the reader does not trust
  Put16(f, handles);
  Put16(f, 0);
  for (int i = 0; i < 3; ++i) Put32(f, 0);  // description, palette
  for (double v : {devicePixels.X, devicePixels.Y, deviceMm.X, deviceMm.Y})
    Put32(f, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
  f += body_;
  for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(f, v);
  return f;
}

WmfFile& WmfFile::Record(std::uint16_t function, const std::vector<std::int16_t>& params) {
  Put32(body_, static_cast<std::uint32_t>(3 + params.size()));
  Put16(body_, function);
  for (std::int16_t p : params) Put16(body_, static_cast<std::uint16_t>(p));
  return *this;
}

std::string WmfFile::Bytes(bool placeable, std::uint16_t objects) const {
  std::string f;
  if (placeable) {
    Put32(f, 0x9AC6CDD7);
    Put16(f, 0);
    for (std::uint16_t v : {0, 0, 1000, 500, 1000}) Put16(f, v);
    Put32(f, 0);
    Put16(f, 0);
    FixPlaceableChecksum(f);
  }
  Put16(f, 1);
  Put16(f, 9);
  Put16(f, 0x0300);
  Put32(f, static_cast<std::uint32_t>((18 + body_.size() + 6) / 2));
  Put16(f, objects);
  Put32(f, 0);
  Put16(f, 0);
  f += body_;
  Put32(f, 3);
  Put16(f, 0);
  return f;
}

void FixPlaceableChecksum(std::string& wmf) {
  auto word = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(wmf[2 * i]) |
                                      (static_cast<unsigned char>(wmf[2 * i + 1]) << 8));
  };
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 10; ++i) sum ^= word(i);
  wmf[20] = static_cast<char>(sum & 0xFF);
  wmf[21] = static_cast<char>(sum >> 8);
}

}  // namespace testing_support
