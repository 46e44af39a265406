#include "engine/Pwd.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <new>

// Every value is stored as a double but formed at extended precision first,
// as the x87 unit does it: a row sum adds each exact product to the stored
// double sum in the 64-bit significand and rounds to double before the next
// term, and each quotient and difference is rounded the same way. Plain double
// arithmetic differs in the last bit of some values, and that bit can reach
// the 15th printed digit of a feature.

namespace {

using Extended = long double;

// The doubles nearest 1/sqrt(k + 1). The extended quotient of the extended
// square root, rounded once to double, is the nearest double for every k here
// (the tests prove it); 1.0 / std::sqrt in double misses 12 of the 31.
struct TStartVector {
  double Values[TPWD::ORDER];

  TStartVector() : Values{} {
    for (std::int32_t k = 0; k < TPWD::ORDER; ++k) {
      Values[k] = static_cast<double>(Extended{1} / std::sqrt(static_cast<Extended>(k + 1)));
    }
  }
};

const TStartVector& StartVector() {
  static const TStartVector start;
  return start;
}

}  // namespace

TPWD::Ptr TPWD::Create() {
  // calloc creates the engine (a type of trivial lifetime) with every member
  // zero. Its fresh pages are the system's zero pages until written, so the
  // start does not write 2.4 MB (that took a twentieth of the window's start
  // in bench/startup) and a capture touches only the pages of the cells it
  // fills.
  void* memory = std::calloc(1, sizeof(TPWD));
  if (memory == nullptr) throw std::bad_alloc();
  return Ptr(static_cast<TPWD*>(memory));
}

std::int32_t TPWD::PowerMethod() {
  const TStartVector& start = StartVector();
  for (std::int32_t k = 0; k < ORDER; ++k) {
    Vector[k] = start.Values[k];
  }

  std::int32_t status = LIMIT_REACHED;
  std::int32_t iteration = 1;
  while (status == LIMIT_REACHED && iteration <= ITERATION_LIMIT) {
    // The rows are summed side by side, one column at a time. Each row's sum
    // still takes its terms in the order k = 0 to 30; interleaving the 31
    // independent sums only spares the wait for one rounding store and
    // reload per term.
    for (std::int32_t j = 0; j < ORDER; ++j) {
      NextVector[j] = 0.0;
    }
    for (std::int32_t k = 0; k < ORDER; ++k) {
      const Extended component = Vector[k];
      for (std::int32_t j = 0; j < ORDER; ++j) {
        // A grey level of at most 8 bits times a double fits the 64-bit
        // significand: the product is exact.
        const Extended product = static_cast<Extended>(Gray[j][k]) * component;
        NextVector[j] = static_cast<double>(static_cast<Extended>(NextVector[j]) + product);
      }
    }
    Pivot = 0.0;
    for (std::int32_t j = 0; j < ORDER; ++j) {
      // Strict: among equal magnitudes the lowest index stays the pivot.
      if (std::fabs(NextVector[j]) > std::fabs(Pivot)) {
        Pivot = NextVector[j];
      }
    }

    if (std::fabs(Pivot) < TOLERANCE) {
      // Vector keeps the iterate whose product vanished.
      status = ZERO_PRODUCT;
    } else {
      for (std::int32_t j = 0; j < ORDER; ++j) {
        NextVector[j] = static_cast<double>(static_cast<Extended>(NextVector[j]) / static_cast<Extended>(Pivot));
      }
      double change = 0.0;
      for (std::int32_t j = 0; j < ORDER; ++j) {
        const double difference =
            static_cast<double>(static_cast<Extended>(NextVector[j]) - static_cast<Extended>(Vector[j]));
        if (std::fabs(difference) > change) {
          change = std::fabs(difference);
        }
      }
      if (change >= TOLERANCE) {
        for (std::int32_t j = 0; j < ORDER; ++j) {
          Vector[j] = NextVector[j];
        }
        ++iteration;
      } else {
        // Vector stays the accepted iterate, within the tolerance of the last product.
        status = SETTLED;
      }
    }
  }
  return status;
}

double TPWD::GetFeature(std::int32_t index) const {
  assert(index >= 0 && index < FEATURE_COUNT);
  return Vector[index];
}
