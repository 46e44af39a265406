#pragma once
// The picture files the program reads, one row per extension. The loader
// picks its reader and its damaged-file message here, the open-picture
// dialog lists one filter entry per row after its "All" entry, in this
// order, and a file dropped on the window is a picture when its extension
// has a row.
#include <string_view>

#include "runtime/text/Texts.h"

namespace rt {

enum class TPictureFormat { Bitmap, Icon, EnhancedMetafile, Metafile };

struct TPictureKind {
  const char* Extension;  // without its dot, in lower case
  TPictureFormat Format;
  TextId FilterDescription;
  TextId Damaged;  // the message for a file of this kind that cannot be read
};

inline constexpr TPictureKind kPictureKinds[] = {
    {"bmp", TPictureFormat::Bitmap, TextId::FilterBitmaps, TextId::InvalidBitmap},
    {"ico", TPictureFormat::Icon, TextId::FilterIcons, TextId::InvalidIcon},
    {"emf", TPictureFormat::EnhancedMetafile, TextId::FilterEnhancedMetafiles, TextId::InvalidMetafile},
    {"wmf", TPictureFormat::Metafile, TextId::FilterMetafiles, TextId::InvalidMetafile},
};

// The row of a file name's extension, in any case; null for none.
const TPictureKind* PictureKindOf(std::string_view path);

}  // namespace rt
