#include "runtime/components/Picture.h"

#include <stdexcept>

#include "pictures/Bitmap.h"
#include "pictures/BmpReader.h"
#include "pictures/DecodeError.h"
#include "pictures/IcoReader.h"
#include "metafile/MetafileReader.h"
#include "runtime/components/PictureKinds.h"
#include "runtime/text/AsciiCase.h"
#include "runtime/text/Exception.h"
#include "runtime/text/File.h"
#include "runtime/text/Texts.h"

namespace rt {

std::string ExtensionOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(path.substr(dot + 1));
}

const TPictureKind* PictureKindOf(std::string_view path) {
  const std::string ext = AsciiLower(ExtensionOf(path));
  for (const TPictureKind& kind : kPictureKinds)
    if (ext == kind.Extension) return &kind;
  return nullptr;
}

std::unique_ptr<pictures::TGraphic> LoadGraphicFromFile(const std::string& path, TLoadFor use) {
  const TPictureKind* kind = PictureKindOf(path);
  if (kind == nullptr) throw Exception(FormatMessage(Text(TextId::UnknownExtension).c_str(), ExtensionOf(path)));

  // Every reader reads at load all it will ever show: the file closes on the
  // way out, and nothing done to it later changes the picture.
  const TFile file = TFile::Open(path);
  try {
    switch (kind->Format) {
      case TPictureFormat::Bitmap:
        return pictures::ReadBmpFile(
            file, use == TLoadFor::Preview ? pictures::TBmpThumbnail::Keep : pictures::TBmpThumbnail::Skip);
      case TPictureFormat::Icon:
        return pictures::ReadIcoFile(file);
      case TPictureFormat::EnhancedMetafile:
        return metafile::ReadMetafileFile(file, metafile::MetafileFormat::Enhanced);
      case TPictureFormat::Metafile:
        return metafile::ReadMetafileFile(file, metafile::MetafileFormat::Windows);
    }
    throw std::logic_error("a picture kind without a reader");
  } catch (const pictures::DecodeError& e) {
    if (e.Why == pictures::DecodeFailure::TooLarge) throw Exception(Text(TextId::OutOfResources));
    throw Exception(Text(kind->Damaged));
  } catch (const std::bad_alloc&) {
    throw Exception(Text(TextId::OutOfResources));
  }
}

const pictures::TCanvas& CanvasOf(const pictures::TGraphic& graphic) {
  if (graphic.Kind() != pictures::TGraphicKind::Bitmap) throw Exception(Text(TextId::NotABitmap));
  return static_cast<const pictures::TBitmap&>(graphic).Canvas();
}

void TPicture::LoadFromFile(const std::string& path) { Assign(LoadGraphicFromFile(path), path); }

void TPicture::Assign(std::unique_ptr<pictures::TGraphic> graphic, std::string fileName) {
  graphic_ = std::move(graphic);
  fileName_ = std::move(fileName);
  if (OnChange) OnChange();
}

const pictures::TBitmap* TPicture::Bitmap() const {
  if (!graphic_ || graphic_->Kind() != pictures::TGraphicKind::Bitmap) return nullptr;
  return static_cast<const pictures::TBitmap*>(graphic_.get());
}

}  // namespace rt
