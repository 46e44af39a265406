#pragma once
// The picture a picture box holds, and loading one from a file by extension.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pictures/Canvas.h"
#include "pictures/Graphic.h"

namespace pictures {
class TBitmap;
}

namespace rt {

// A file name's extension as written, without its dot; empty when the name
// has none.
std::string ExtensionOf(std::string_view path);

// Who a picture is loaded for: the window shows and analyses a bitmap's
// top-left corner only; the open-picture dialog's preview shows the whole
// picture shrunk, which of a large bitmap takes a thumbnail.
enum class TLoadFor { Window, Preview };

// Reads the file named by path as the format its extension names (a row of
// kPictureKinds, in any case), all of it that the picture will show, and closes
// it again. Throws Exception with the system's message:
// "Unknown picture file extension (.%s)", "Cannot open file %s", or the
// damaged-file message of the format.
std::unique_ptr<pictures::TGraphic> LoadGraphicFromFile(const std::string& path, TLoadFor use = TLoadFor::Window);

// The drawing surface of a bitmap picture. Any other picture has none: it
// fails with "Can only modify an image if it contains a bitmap".
const pictures::TCanvas& CanvasOf(const pictures::TGraphic& graphic);

class TPicture {
 public:
  // On failure the picture is left as it was.
  void LoadFromFile(const std::string& path);
  // `fileName`: the file the picture came from; empty for one made in the program.
  void Assign(std::unique_ptr<pictures::TGraphic> graphic, std::string fileName = {});

  const pictures::TGraphic* Graphic() const { return graphic_.get(); }
  // The picture, shared: a face that draws it in the background keeps it
  // alive, unchanged, however soon another replaces it here.
  std::shared_ptr<const pictures::TGraphic> Shared() const { return graphic_; }
  // The file the picture was loaded from, as named to LoadFromFile.
  const std::string& FileName() const { return fileName_; }
  // The bitmap, or null when the picture is empty or not a bitmap.
  const pictures::TBitmap* Bitmap() const;

  // Called after the picture changed.
  std::function<void()> OnChange;

 private:
  std::shared_ptr<const pictures::TGraphic> graphic_;
  std::string fileName_;
};

}  // namespace rt
