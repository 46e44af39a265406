#include "runtime/components/Picture.h"

#include "pictures/Bitmap.h"
#include "pictures/BmpReader.h"
#include "pictures/DecodeError.h"
#include "pictures/IcoReader.h"
#include "metafile/MetafileReader.h"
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

std::unique_ptr<TGraphic> LoadGraphicFromFile(const std::string& path, TLoadFor use) {
  const std::string written = ExtensionOf(path);
  const std::string ext = AsciiLower(written);
  TextId damaged;
  if (ext == "bmp")
    damaged = TextId::InvalidBitmap;
  else if (ext == "ico")
    damaged = TextId::InvalidIcon;
  else if (ext == "emf" || ext == "wmf")
    damaged = TextId::InvalidMetafile;
  else
    throw Exception(FormatMessage(Text(TextId::UnknownExtension).c_str(), written));

  // Every reader reads at load all it will ever show: the file closes on the
  // way out, and nothing done to it later changes the picture.
  const TFile file = TFile::Open(path);
  try {
    if (ext == "bmp")
      return ReadBmpFile(file, use == TLoadFor::Preview ? TBmpThumbnail::Keep : TBmpThumbnail::Skip);
    if (ext == "ico") return ReadIcoFile(file);
    return ReadMetafileFile(file, ext == "emf" ? MetafileFormat::Enhanced : MetafileFormat::Windows);
  } catch (const DecodeError& e) {
    if (e.Why == DecodeFailure::TooLarge) throw Exception(Text(TextId::OutOfResources));
    throw Exception(Text(damaged));
  } catch (const std::bad_alloc&) {
    throw Exception(Text(TextId::OutOfResources));
  }
}

const TCanvas& CanvasOf(const TGraphic& graphic) {
  if (graphic.Kind() != TGraphicKind::Bitmap) throw Exception(Text(TextId::NotABitmap));
  return static_cast<const TBitmap&>(graphic).Canvas();
}

void TPicture::LoadFromFile(const std::string& path) { Assign(LoadGraphicFromFile(path)); }

void TPicture::Assign(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  if (OnChange) OnChange();
}

TBitmap* TPicture::Bitmap() const {
  if (!graphic_ || graphic_->Kind() != TGraphicKind::Bitmap) return nullptr;
  return static_cast<TBitmap*>(graphic_.get());
}

}  // namespace rt
