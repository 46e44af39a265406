#include "app/Analysis.h"

#include "pictures/BmpReader.h"
#include "runtime/text/NumberText.h"
#include "runtime/text/Texts.h"

namespace app {

// A large bitmap keeps only its top-left corner: the sample lies inside it.
static_assert(TPWD::SAMPLE_SIZE <= pictures::kBmpKeptColumns && TPWD::SAMPLE_SIZE <= pictures::kBmpKeptRows);

void AnalysePicture(TPWD& engine, const pictures::TCanvas& canvas, FeatureVector& features) {
  engine.Capture(TPWD::SAMPLE_SIZE, TPWD::SAMPLE_SIZE, canvas);
  engine.ToGray();
  engine.PowerMethod();
  for (std::int32_t j = 0; j < TPWD::FEATURE_COUNT; ++j) features[static_cast<std::size_t>(j)] = engine.GetFeature(j);
}

namespace {

using Extended = long double;

// One term: the difference rounded to double, its square added to the sum
// at extended precision, the sum rounded to double.
inline double AddSquare(double sum, double a, double b) {
  const double difference = static_cast<double>(static_cast<Extended>(a) - static_cast<Extended>(b));
  const Extended square = static_cast<Extended>(difference) * static_cast<Extended>(difference);
  return static_cast<double>(static_cast<Extended>(sum) + square);
}

}  // namespace

double SquaredDistance(const FeatureVector& a, const FeatureVector& b) {
  double sum = 0.0;
  for (std::size_t j = 0; j < a.size(); ++j) sum = AddSquare(sum, a[j], b[j]);
  return sum;
}

void AppendFeatureLine(std::string& line, std::int32_t j, double value) {
  line += rt::Text(rt::TextId::FeatureWord);
  line += rt::IntToStr(j + 1);
  line += rt::Text(rt::TextId::EqualsSign);
  rt::AppendFloatText(line, value);
}

void AppendProbeLine(std::string& line, double value) {
  line += rt::Text(rt::TextId::ProbeIndent);
  rt::AppendFloatText(line, value);
}

std::string FeatureLine(std::int32_t j, double value) {
  std::string line;
  AppendFeatureLine(line, j, value);
  return line;
}

std::string ProbeLine(double value) {
  std::string line;
  AppendProbeLine(line, value);
  return line;
}

}  // namespace app
