#pragma once
#include <memory>

#include "runtime/Bitmap.h"
#include "runtime/File.h"

namespace rt {

// Reads a BMP file. Throws DecodeError.
std::unique_ptr<TBitmap> ReadBmpFile(const TFile& file);

}  // namespace rt
