#include "runtime/components/PictureDescription.h"

#include "runtime/text/NumberText.h"
#include "runtime/text/Texts.h"

namespace rt {
namespace {

TextId KindOf(const pictures::TGraphic& graphic) {
  switch (graphic.Kind()) {
    case pictures::TGraphicKind::Bitmap:
      return TextId::PictureKindBitmap;
    case pictures::TGraphicKind::Icon:
      return TextId::PictureKindIcon;
    case pictures::TGraphicKind::Metafile:
      break;
  }
  return graphic.Enhanced() ? TextId::PictureKindEnhancedMetafile : TextId::PictureKindMetafile;
}

}  // namespace

std::string DescribePicture(const pictures::TGraphic* graphic, std::string_view path) {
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
