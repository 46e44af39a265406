#pragma once
// A bitmap picture. Its canvas's pixel read gives 0x00BBGGRR inside the
// bitmap and CLR_INVALID outside it.
//
// A bitmap holds its colours in memory: what loading read of a file is all it
// ever shows, whatever becomes of the file afterwards. One too large to hold
// whole keeps its top-left corner, which is all the window reads of a
// picture, and, read for a preview, a thumbnail of the whole.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pictures/Canvas.h"
#include "pictures/Graphic.h"

namespace pictures {

// Where a bitmap's colours come from: pixels decoded in memory, or rows in
// memory as the file stored them. The bitmap only asks for positions it keeps.
class TBitmapPixels {
 public:
  virtual ~TBitmapPixels() = default;
  virtual TColor Pixel(std::int32_t x, std::int32_t y) const = 0;
  // Colours of row y from column x0 on; x0 + out.size() <= the kept width.
  virtual void Row(std::int32_t y, std::int32_t x0, std::span<TColor> out) const = 0;
  // The top-left columns x rows, x-major into out[x * stride + y], as
  // TCanvas::ReadCorner gives them; columns <= kCornerPiece and both within
  // the kept part. Row by row, unless the source holds its colours decoded.
  static constexpr std::int32_t kCornerPiece = 640;
  virtual void Corner(std::int32_t columns, std::int32_t rows, std::span<TColor> out, std::size_t stride) const;

 protected:
  TBitmapPixels() = default;
  TBitmapPixels(const TBitmapPixels&) = default;
  TBitmapPixels& operator=(const TBitmapPixels&) = default;
};

class TBitmap final : public TGraphic, public TCanvas {
 public:
  // A bitmap of the given size with every pixel set to colour.
  static std::unique_ptr<TBitmap> CreateFilled(std::int32_t width, std::int32_t height, TColor colour);
  // A bitmap over decoded pixels, row-major from the top row; there must be
  // exactly width * height of them.
  static std::unique_ptr<TBitmap> FromPixels(std::int32_t width, std::int32_t height,
                                             std::vector<TColor> pixels);
  // A bitmap whose colours come from a source that holds every pixel.
  static std::unique_ptr<TBitmap> FromSource(std::int32_t width, std::int32_t height,
                                             std::unique_ptr<const TBitmapPixels> source);
  // A bitmap of which only the top-left keptWidth x keptHeight pixels are
  // held (the source holds those), with a thumbnail of the whole picture
  // (see Thumbnail) or none.
  static std::unique_ptr<TBitmap> FromCorner(std::int32_t width, std::int32_t height, std::int32_t keptWidth,
                                             std::int32_t keptHeight, std::unique_ptr<const TBitmapPixels> source,
                                             std::unique_ptr<TBitmap> thumbnail);

  TGraphicKind Kind() const override { return TGraphicKind::Bitmap; }
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  // The top-left part whose colours the bitmap holds: all of it, unless it
  // was too large to hold whole.
  std::int32_t KeptWidth() const { return keptWidth_; }
  std::int32_t KeptHeight() const { return keptHeight_; }

  const TCanvas& Canvas() const { return *this; }
  // CLR_INVALID outside the bitmap, and inside it past the kept corner, where
  // the bitmap has no colour to give: nothing the program reads lies there.
  TColor GetPixel(std::int32_t x, std::int32_t y) const override;
  // Colours of row y from column x0 on, for drawing; positions GetPixel
  // answers with CLR_INVALID read CLR_INVALID.
  void ReadRow(std::int32_t y, std::int32_t x0, std::span<TColor> out) const;
  // The corner row by row, one read of the source per row.
  void ReadCorner(std::int32_t columns, std::int32_t rows, std::span<TColor> out, std::size_t stride) const override;

  // The whole picture shrunk, for a preview: its pixel (i, j) is this
  // bitmap's pixel (i * Width() / its width, j * Height() / its height),
  // rounded down. The bitmap itself when it holds every pixel; null when it
  // holds only its corner and was read without a thumbnail.
  const TBitmap* Thumbnail() const;

 private:
  TBitmap(std::int32_t width, std::int32_t height, std::int32_t keptWidth, std::int32_t keptHeight,
          std::unique_ptr<const TBitmapPixels> source, std::unique_ptr<TBitmap> thumbnail);
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t keptWidth_;
  std::int32_t keptHeight_;
  std::unique_ptr<const TBitmapPixels> source_;
  std::unique_ptr<TBitmap> thumbnail_;
};

}  // namespace pictures
