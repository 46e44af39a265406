#pragma once
// A picture as loaded from a file: a bitmap, an icon or a metafile.
#include <cstdint>

namespace pictures {

enum class TGraphicKind { Bitmap, Icon, Metafile };

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual TGraphicKind Kind() const = 0;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  // Of a metafile: whether it is an enhanced metafile (EMF) rather than a
  // Windows metafile (WMF). False for the other kinds.
  virtual bool Enhanced() const { return false; }

 protected:
  TGraphic() = default;
  TGraphic(const TGraphic&) = default;
  TGraphic& operator=(const TGraphic&) = default;
};

}  // namespace pictures
