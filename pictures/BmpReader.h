#pragma once
// The BMP file reader. Uncompressed pictures are checked whole at load (the
// headers, palette and masks, and that the file holds every row they promise)
// and then keep the file open: a row is read and decoded when first asked
// for, and only in the columns asked for, into a cache of bounded size, so
// neither load time nor memory grows with the picture (the program reads
// only a picture's top-left corner). RLE pictures are decoded whole at load.
//
// Should the file lose rows after the load (it was cut short under us), the
// pixel read that needs them throws Exception("Bitmap image is not valid")
// rather than making up pixels.
#include <memory>

#include "pictures/Bitmap.h"
#include "runtime/text/File.h"

namespace rt {

// Reads a BMP file, keeping the file for the rows it reads later. Throws
// DecodeError.
std::unique_ptr<TBitmap> ReadBmpFile(TFile&& file);

// Reads a BMP file through a handle of its own, opened on the same path, since
// the bitmap outlives the caller's handle. Throws DecodeError, or Exception
// when the file cannot be opened again.
std::unique_ptr<TBitmap> ReadBmpFile(const TFile& file);

}  // namespace rt
