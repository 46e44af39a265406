#pragma once
// What the method reads of a picture: the grey levels of its top-left
// 30 x 30 corner, for the page to show them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/Analysis.h"
#include "engine/Convter.h"
#include "engine/Pwd.h"

namespace tools {

inline constexpr std::int32_t CORNER_SIDE = TConverter::SAMPLE_SIZE;

// Grey levels 0-255, row by row from the top: level (x, y) at y * CORNER_SIDE + x.
using TCorner = std::array<std::uint8_t, CORNER_SIDE * CORNER_SIDE>;

// Reads the picture file again and takes its corner as an analysis does.
// Nothing when it can no longer be read, or when it no longer gives the
// features it was analysed with (the file changed since): a corner shown
// beside features must be the one they came from.
std::optional<TCorner> ReadCorner(const std::string& file, const app::FeatureVector& features, TPWD& engine);

// The corner as a PNG file's bytes: 8-bit grey, one pixel for each level.
std::string CornerPng(const TCorner& corner);

// Bytes as a data: URL of the given type, in base64.
std::string DataUrl(const std::string& type, const std::string& bytes);

}  // namespace tools
