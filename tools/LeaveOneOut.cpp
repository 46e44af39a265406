#include "tools/LeaveOneOut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace tools {

using app::FeatureVector;
using app::NO_ENTRY;
using app::NO_MATCH_DISTANCE;
using app::TMatch;

namespace {

// How far a plain double distance may lie from the exact one: the slacks
// app/Search.h proves.
constexpr double kRelativeSlack = app::PLAIN_RELATIVE_SLACK;
constexpr double kAbsoluteSlack = app::PLAIN_ABSOLUTE_SLACK;

// Probes measured in one pass over the columns: every column is read once
// for all of them. The values are measured two vectors at a time, so the
// columns are padded to a multiple of two of the widest vector.
constexpr std::size_t kProbesPerPass = 4;
constexpr std::size_t kWidest = 4;
constexpr std::size_t kPadding = 2 * kWidest;

bool IsFinite(const FeatureVector& row) {
  return std::all_of(row.begin(), row.end(), [](double x) { return std::isfinite(x); });
}

struct RowHash {
  std::size_t operator()(const FeatureVector* row) const {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (double x : *row) {
      std::uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      h = (h ^ bits) * 0xBF58476D1CE4E5B9u;
      h ^= h >> 31;
    }
    return static_cast<std::size_t>(h);
  }
};

// Equal bits: an equal row lies at distance 0 from any other with them.
struct RowEqual {
  bool operator()(const FeatureVector* a, const FeatureVector* b) const {
    return std::memcmp(a->data(), b->data(), sizeof(FeatureVector)) == 0;
  }
};

// Plain double distances from each probe to every value: out[p * stride + v].
// Written once for a vector of doubles and compiled twice, for the SSE2
// every x86-64 machine has and for AVX2 where the processor has it; both
// compute the same sums in the same order.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using Quad = double __attribute__((vector_size(4 * sizeof(double))));

template <typename Vector>
__attribute__((always_inline)) inline void AddSquare(Vector& sum, const Vector& column, const double* probe) {
  Vector value;
  std::memcpy(&value, probe, sizeof value);
  const Vector difference = column - value;
  sum += difference * difference;
}

template <typename Vector>
__attribute__((always_inline)) inline void DistancesOver(const double* broadcast, const double* columns,
                                                         std::size_t stride, double* out) {
  constexpr std::size_t kWidth = sizeof(Vector) / sizeof(double);
  for (std::size_t v = 0; v < stride; v += 2 * kWidth) {
    Vector a0{}, a1{}, b0{}, b1{}, c0{}, c1{}, d0{}, d1{};
    const double* column = columns + v;
    const double* probe = broadcast;
    for (std::size_t j = 0; j < TPWD::FEATURE_COUNT; ++j, column += stride, probe += kProbesPerPass * kWidest) {
      Vector x0, x1;
      std::memcpy(&x0, column, sizeof x0);
      std::memcpy(&x1, column + kWidth, sizeof x1);
      AddSquare(a0, x0, probe);
      AddSquare(a1, x1, probe);
      AddSquare(b0, x0, probe + kWidest);
      AddSquare(b1, x1, probe + kWidest);
      AddSquare(c0, x0, probe + 2 * kWidest);
      AddSquare(c1, x1, probe + 2 * kWidest);
      AddSquare(d0, x0, probe + 3 * kWidest);
      AddSquare(d1, x1, probe + 3 * kWidest);
    }
    const Vector* sums[kProbesPerPass][2] = {{&a0, &a1}, {&b0, &b1}, {&c0, &c1}, {&d0, &d1}};
    for (std::size_t p = 0; p < kProbesPerPass; ++p) {
      std::memcpy(out + p * stride + v, sums[p][0], sizeof(Vector));
      std::memcpy(out + p * stride + v + kWidth, sums[p][1], sizeof(Vector));
    }
  }
}

__attribute__((target("avx2"))) void DistancesAvx2(const double* broadcast, const double* columns,
                                                   std::size_t stride, double* out) {
  DistancesOver<Quad>(broadcast, columns, stride, out);
}

void DistancesSse2(const double* broadcast, const double* columns, std::size_t stride, double* out) {
  DistancesOver<Pair>(broadcast, columns, stride, out);
}

void ApproximateDistances(const FeatureVector* const (&probes)[kProbesPerPass], const double* columns,
                          std::size_t stride, bool avx2, double* out) {
  // Component j of every probe, each repeated across the widest vector.
  alignas(32) double broadcast[TPWD::FEATURE_COUNT * kProbesPerPass * kWidest];
  for (std::size_t j = 0; j < TPWD::FEATURE_COUNT; ++j)
    for (std::size_t p = 0; p < kProbesPerPass; ++p)
      for (std::size_t l = 0; l < kWidest; ++l) broadcast[(j * kProbesPerPass + p) * kWidest + l] = (*probes[p])[j];
  if (avx2)
    DistancesAvx2(broadcast, columns, stride, out);
  else
    DistancesSse2(broadcast, columns, stride, out);
}

}  // namespace

TLeaveOneOut::TLeaveOneOut(std::span<const FeatureVector> rows, bool widestUnit)
    : rows_(rows), valueOf_(rows.size(), NO_ENTRY), avx2_(widestUnit && __builtin_cpu_supports("avx2")) {
  std::unordered_map<const FeatureVector*, std::size_t, RowHash, RowEqual> values;
  values.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!IsFinite(rows[i])) continue;
    const auto [at, added] = values.try_emplace(&rows[i], first_.size());
    if (added) {
      first_.push_back(i);
      second_.push_back(NO_ENTRY);
    } else if (second_[at->second] == NO_ENTRY) {
      second_[at->second] = i;
    }
    valueOf_[i] = at->second;
  }
  stride_ = (first_.size() + kPadding - 1) / kPadding * kPadding;
  columns_.assign(TPWD::FEATURE_COUNT * stride_, std::nan(""));
  for (std::size_t v = 0; v < first_.size(); ++v)
    for (std::size_t j = 0; j < TPWD::FEATURE_COUNT; ++j) columns_[j * stride_ + v] = rows_[first_[v]][j];
}

void TLeaveOneOut::NearestOthers(std::span<const std::size_t> entries, std::span<TMatch> matches,
                                 std::vector<double>& scratch) const {
  scratch.resize(kProbesPerPass * stride_);
  std::size_t next = 0;
  while (next < entries.size()) {
    const FeatureVector* probes[kProbesPerPass];
    std::size_t slots[kProbesPerPass];
    std::size_t n = 0;
    for (; n < kProbesPerPass && next < entries.size(); ++next) {
      const std::size_t entry = entries[next];
      if (valueOf_[entry] == NO_ENTRY) {
        matches[next] = TMatch{};
        continue;
      }
      slots[n] = next;
      probes[n++] = &rows_[entry];
    }
    if (n == 0) continue;
    for (std::size_t p = n; p < kProbesPerPass; ++p) probes[p] = probes[0];
    ApproximateDistances(probes, columns_.data(), stride_, avx2_, scratch.data());
    for (std::size_t p = 0; p < n; ++p)
      MatchFromDistances(entries[slots[p]], scratch.data() + p * stride_, matches[slots[p]]);
  }
}

void TLeaveOneOut::MatchFromDistances(std::size_t entry, const double* approximate, TMatch& match) const {
  const std::size_t own = valueOf_[entry];
  const FeatureVector& probe = rows_[entry];
  double least = NO_MATCH_DISTANCE;
  for (std::size_t v = 0; v < first_.size(); ++v)
    if (v != own && approximate[v] < least) least = approximate[v];

  // Values are numbered in order of their earliest entry, so measuring the
  // candidates in that order with a strict comparison keeps the earliest of
  // equally near entries, as identification does.
  TMatch best;
  const double bound = least * (1.0 + kRelativeSlack) + kAbsoluteSlack;
  for (std::size_t v = 0; v < first_.size(); ++v) {
    if (v == own || !(approximate[v] <= bound)) continue;
    const double distance = app::SquaredDistance(probe, rows_[first_[v]]);
    if (distance < best.Distance) best = {first_[v], distance};
  }
  // Another entry of the same value lies at distance 0, which nothing undercuts.
  const std::size_t twin = first_[own] != entry ? first_[own] : second_[own];
  if (twin != NO_ENTRY && (best.Distance > 0.0 || twin < best.Entry)) best = {twin, 0.0};
  match = best;
}

}  // namespace tools
