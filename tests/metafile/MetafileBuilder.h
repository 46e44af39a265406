#pragma once
// Small EMF and WMF files built in the tests and benchmarks, record by
// record, so that a test can pin down how one record is played.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "metafile/Metafile.h"

namespace testing_support {

// An EMF of the given records after an 88-byte header, ended by EOF.
class EmfFile {
 public:
  EmfFile& Record(std::uint32_t type, std::initializer_list<std::int32_t> params) {
    return Record(type, std::vector<std::int32_t>(params));
  }
  EmfFile& Record(std::uint32_t type, const std::vector<std::int32_t>& params);
  // frame in hundredths of a millimetre; the reference device is 100 × 100
  // pixels of 25 × 25 mm, 4 pixels to the millimetre.
  std::string Bytes(metafile::TMetaRect frame = {0, 0, 2500, 2500}, metafile::TMetaRect bounds = {0, 0, 99, 99},
                    std::uint16_t handles = 4, metafile::TMetaPoint devicePixels = {100, 100},
                    metafile::TMetaPoint deviceMm = {25, 25}) const;

 private:
  std::string body_;
};

// A WMF of the given records, with or without the placeable header (a box
// of 1000 × 500 units at 1000 units per inch), ended by EOF.
class WmfFile {
 public:
  WmfFile& Record(std::uint16_t function, std::initializer_list<std::int16_t> params) {
    return Record(function, std::vector<std::int16_t>(params));
  }
  WmfFile& Record(std::uint16_t function, const std::vector<std::int16_t>& params);
  std::string Bytes(bool placeable, std::uint16_t objects = 4) const;

 private:
  std::string body_;
};

// The low and high words of a COLORREF, as WMF records hold it.
constexpr std::int16_t Lo(std::uint32_t colour) { return static_cast<std::int16_t>(colour & 0xFFFF); }
constexpr std::int16_t Hi(std::uint32_t colour) { return static_cast<std::int16_t>(colour >> 16); }

// Sets a placeable WMF header's checksum from the ten words before it.
void FixPlaceableChecksum(std::string& wmf);

}  // namespace testing_support
