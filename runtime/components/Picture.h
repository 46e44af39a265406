#pragma once
// The picture a picture box holds, and loading one from a file by extension.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pictures/Canvas.h"
#include "pictures/Graphic.h"

namespace rt {

class TBitmap;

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
std::unique_ptr<TGraphic> LoadGraphicFromFile(const std::string& path, TLoadFor use = TLoadFor::Window);

// The drawing surface of a bitmap picture. Any other picture has none: it
// fails with "Can only modify an image if it contains a bitmap".
const TCanvas& CanvasOf(const TGraphic& graphic);

class TPicture {
 public:
  // On failure the picture is left as it was.
  void LoadFromFile(const std::string& path);
  void Assign(std::unique_ptr<TGraphic> graphic);

  const TGraphic* Graphic() const { return graphic_.get(); }
  // The bitmap, or null when the picture is empty or not a bitmap.
  TBitmap* Bitmap() const;

  // Called after the picture changed.
  std::function<void()> OnChange;

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace rt
