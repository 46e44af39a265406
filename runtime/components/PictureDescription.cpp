#include "runtime/components/PictureDescription.h"

// The metafile as its reader hands it over, to tell EMF from WMF.
#include "metafile/MetafileReader.h"
#include "runtime/text/NumberText.h"
#include "runtime/text/Texts.h"

namespace rt {
namespace {

TextId KindOf(const TGraphic& graphic) {
  switch (graphic.Kind()) {
    case TGraphicKind::Bitmap:
      return TextId::PictureKindBitmap;
    case TGraphicKind::Icon:
      return TextId::PictureKindIcon;
    case TGraphicKind::Metafile:
      break;
  }
  return static_cast<const TMetafile&>(graphic).Format() == MetafileFormat::Enhanced
             ? TextId::PictureKindEnhancedMetafile
             : TextId::PictureKindMetafile;
}

}  // namespace

std::string DescribePicture(const TGraphic* graphic, std::string_view path) {
  if (graphic == nullptr) return Text(TextId::NoPicture);
  std::string description;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!name.empty()) {
    description += name;
    description += Text(TextId::DescriptionSeparator);
  }
  description += Text(KindOf(*graphic));
  description += Text(TextId::DescriptionSeparator);
  description += IntToStr(graphic->Width());
  description += Text(TextId::PictureSizeBy);
  description += IntToStr(graphic->Height());
  description += Text(TextId::PicturePixels);
  return description;
}

}  // namespace rt
