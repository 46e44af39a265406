#pragma once
#include <memory>

#include "runtime/File.h"
#include "runtime/Metafile.h"

namespace rt {

enum class MetafileFormat { Enhanced, Windows };

// Reads an EMF or WMF file. Throws DecodeError.
std::unique_ptr<TMetafile> ReadMetafileFile(const TFile& file, MetafileFormat format);

}  // namespace rt
