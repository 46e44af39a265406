#pragma once
// A bitmap picture. Its canvas's pixel read gives 0x00BBGGRR inside the
// bitmap and CLR_INVALID outside it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pictures/Canvas.h"
#include "pictures/Graphic.h"

namespace rt {

// Where a bitmap's colours come from: pixels decoded in memory, or rows a
// reader decodes from the open file when they are first asked for. The
// bitmap only ever asks for positions inside itself.
class TBitmapPixels {
 public:
  virtual ~TBitmapPixels() = default;
  virtual TColor Pixel(std::int32_t x, std::int32_t y) const = 0;
  // Colours of row y from column x0 on; x0 + out.size() <= the width.
  virtual void Row(std::int32_t y, std::int32_t x0, std::span<TColor> out) const = 0;

 protected:
  TBitmapPixels() = default;
  TBitmapPixels(const TBitmapPixels&) = default;
  TBitmapPixels& operator=(const TBitmapPixels&) = default;
};

// Not safe to read from two threads at once: a reader's pixel source may fill
// a row cache on a read. The program reads pictures on its one thread only.
class TBitmap final : public TGraphic, public TCanvas {
 public:
  // A bitmap of the given size with every pixel set to colour.
  static std::unique_ptr<TBitmap> CreateFilled(std::int32_t width, std::int32_t height, TColor colour);
  // A bitmap over decoded pixels, row-major from the top row; there must be
  // exactly width * height of them.
  static std::unique_ptr<TBitmap> FromPixels(std::int32_t width, std::int32_t height,
                                             std::vector<TColor> pixels);
  // A bitmap whose colours come from a reader's pixel source.
  static std::unique_ptr<TBitmap> FromSource(std::int32_t width, std::int32_t height,
                                             std::unique_ptr<const TBitmapPixels> source);

  TGraphicKind Kind() const override { return TGraphicKind::Bitmap; }
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }

  const TCanvas& Canvas() const { return *this; }
  // A source that reads its rows from the file throws Exception("Bitmap image
  // is not valid") when the file no longer holds them.
  TColor GetPixel(std::int32_t x, std::int32_t y) const override;
  // Colours of row y from column x0 on, for drawing; positions outside the
  // bitmap read CLR_INVALID.
  void ReadRow(std::int32_t y, std::int32_t x0, std::span<TColor> out) const;

 private:
  TBitmap(std::int32_t width, std::int32_t height, std::unique_ptr<const TBitmapPixels> source);
  std::int32_t width_;
  std::int32_t height_;
  std::unique_ptr<const TBitmapPixels> source_;
};

}  // namespace rt
