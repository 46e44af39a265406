#pragma once
// One analysis of a picture: the engine's steps over the picture's drawing
// surface, and the feature listings. Free of the window, so that other tools
// describe a picture exactly as the window does.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Pwd.h"
#include "pictures/Canvas.h"

namespace app {

// Components 0-19 of a picture's scaled dominant eigenvector.
using FeatureVector = std::array<double, TPWD::FEATURE_COUNT>;

// Capture of the top-left SAMPLE_SIZE x SAMPLE_SIZE pixels, grey levels, power
// iteration, then the features. The iteration's status is not acted upon: a
// degenerate picture is described by whatever vector the engine holds.
void AnalysePicture(TPWD& engine, const pictures::TCanvas& canvas, FeatureVector& features);

// The squared Euclidean distance, as the program has always measured it: each
// difference rounded to double, its square added to the sum at extended
// precision, the sum rounded to double after every term, j in order.
double SquaredDistance(const FeatureVector& a, const FeatureVector& b);

// A training listing's line: "Feature" + (j + 1) + " = " + the value.
std::string FeatureLine(std::int32_t j, double value);

// A probe listing's line: two spaces and the value.
std::string ProbeLine(double value);

// The same lines appended to `line`: a listing of many reuses one buffer.
void AppendFeatureLine(std::string& line, std::int32_t j, double value);
void AppendProbeLine(std::string& line, double value);

}  // namespace app
