#include "runtime/components/Picture.h"

#include <cctype>

#include "pictures/Bitmap.h"
#include "pictures/BmpReader.h"
#include "pictures/DecodeError.h"
#include "runtime/text/Exception.h"
#include "runtime/text/File.h"
#include "pictures/IcoReader.h"
#include "pictures/MetafileReader.h"
#include "runtime/text/Texts.h"

namespace rt {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extension as written, without its dot; empty when the file name has none.
std::string ExtensionOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

std::unique_ptr<TGraphic> LoadGraphicFromFile(const std::string& path) {
  const std::string written = ExtensionOf(path);
  const std::string ext = Lower(written);
  TextId damaged;
  if (ext == "bmp")
    damaged = TextId::InvalidBitmap;
  else if (ext == "ico")
    damaged = TextId::InvalidIcon;
  else if (ext == "emf" || ext == "wmf")
    damaged = TextId::InvalidMetafile;
  else
    throw Exception(FormatMessage(Text(TextId::UnknownExtension).c_str(), written));

  TFile file = TFile::Open(path);
  try {
    if (ext == "bmp") return ReadBmpFile(std::move(file));  // the bitmap keeps the file for its rows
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
