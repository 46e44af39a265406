#pragma once
// The upper half of the feature engine: the dominant eigenvector of the
// sampled corner of Gray, found by power iteration and scaled so that its
// largest component is 1; its first FEATURE_COUNT components describe a picture.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/Convter.h"

// Every product and quotient is formed at extended precision and rounded to
// double when stored: long double must be the x87 format.
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "faceid needs long double with a 64-bit significand");

// The engine lives on the heap only: it is 2.4 MB, far too much for a stack.
// Its constructor and destructor are private; TPWD::Create hands out the one
// way to hold it, an owning pointer whose deleter frees it. Both are trivial,
// and no member has an initialiser, so that zeroed memory is an engine.
class TPWD : public TConverter {
 public:
  // The matrix is the ORDER x ORDER corner of Gray, one more than the sample,
  // so its last row and column are cells no capture of SAMPLE_SIZE writes.
  static constexpr std::int32_t ORDER = SAMPLE_SIZE + 1;
  // Components 0-19 are the features; the rest only take part in the iteration.
  static constexpr std::int32_t FEATURE_COUNT = 20;
  // Slots of NextVector and Vector; only the first ORDER are used.
  static constexpr std::int32_t VECTOR_CAPACITY = 100;
  // A matrix whose two largest eigenvalues have equal magnitude never
  // settles; the iteration gives up after this many products.
  static constexpr std::int32_t ITERATION_LIMIT = 50;
  // Both the zero test of the pivot and the convergence test of the change.
  static constexpr double TOLERANCE = 1e-10;

  // PowerMethod's results.
  static constexpr std::int32_t SETTLED = 1;
  static constexpr std::int32_t ZERO_PRODUCT = 0;
  static constexpr std::int32_t LIMIT_REACHED = -1;

  struct Deleter {
    void operator()(TPWD* engine) const noexcept;
  };
  using Ptr = std::unique_ptr<TPWD, Deleter>;

  // An engine whose grids, sizes, vectors and pivot are all zero. Throws
  // std::bad_alloc when the memory is not there.
  static Ptr Create();

  // Power iteration from the start vector 1/sqrt(k + 1) over the ORDER x ORDER
  // corner of Gray, A[j][k] = Gray[j][k]. Returns SETTLED, ZERO_PRODUCT (a
  // product was numerically zero; Vector holds the iterate before it) or
  // LIMIT_REACHED (Vector holds the last scaled product).
  std::int32_t PowerMethod();

  // Vector[index]; index lies in 0 to FEATURE_COUNT - 1.
  double GetFeature(std::int32_t index) const;

  double NextVector[VECTOR_CAPACITY];
  double Vector[VECTOR_CAPACITY];
  double Pivot;

 private:
  TPWD() = default;
  ~TPWD() = default;
};

// What the window keeps in its Engine field.
using TPWDPtr = TPWD::Ptr;

inline void TPWD::Deleter::operator()(TPWD* engine) const noexcept { std::free(engine); }
