#pragma once
#include <memory>

#include "runtime/File.h"
#include "runtime/Icon.h"

namespace rt {

// Reads an icon file. Throws DecodeError.
std::unique_ptr<TIcon> ReadIcoFile(const TFile& file);

}  // namespace rt
