// The metafile reader on arbitrary bytes: the first byte picks the format
// (even: EMF, odd: WMF), the rest is the file. A reader may refuse the bytes
// with DecodeError; anything else (a crash, a leak, undefined behaviour, an
// exception of another kind, a record naming a transform that is not there)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pictures/DecodeError.h"
#include "pictures/MetafileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const rt::MetafileFormat format = (data[0] & 1) ? rt::MetafileFormat::Windows : rt::MetafileFormat::Enhanced;
  try {
    const auto metafile = rt::ReadMetafile(std::span(data + 1, size - 1), format);
    for (const rt::TMetaRecord& record : metafile->Records()) {
      const rt::TMetaTransform& m = metafile->TransformOf(record);
      (void)m;
      (void)metafile->StyleOf(record);
      if (record.Kind == rt::TMetaRecordKind::Path) {
        std::size_t needed = 0;
        for (rt::TMetaVerb verb : metafile->VerbsOf(record))
          needed += verb == rt::TMetaVerb::CubicTo ? 3 : verb == rt::TMetaVerb::Close ? 0 : 1;
        if (needed != metafile->PointsOf(record).size()) __builtin_trap();
      }
    }
  } catch (const rt::DecodeError&) {
  }
  return 0;
}
