#pragma once
// The nearest training entries of a picture's features: the search that
// identification runs.
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "app/Analysis.h"

namespace app {

// The search starts from a distance no entry reaches (features lie in [0, 1],
// so a distance is at most 20): every entry is nearer, except one whose
// distance is not a number.
inline constexpr double NO_MATCH_DISTANCE = 65536.0;

inline constexpr std::size_t NO_ENTRY = std::numeric_limits<std::size_t>::max();

// A search measures every entry first in plain double arithmetic (P, in any
// order of the 20 terms), and exactly as SquaredDistance does (E) only the
// entries whose P lies within these slacks of the least P:
//   candidate  <=>  P <= least P * (1 + PLAIN_RELATIVE_SLACK) + PLAIN_ABSOLUTE_SLACK.
//
// Why no entry E names is left out. Let D be a distance's exact value, the
// sum of the 20 exact squared differences, and u = 2^-53.
// - P: a difference of two doubles rounds once (relative u; below the
//   smallest normal double it is exact, being a multiple of 2^-1074), its
//   square once (u, or at most 2^-1075 absolute where it falls below the
//   normal range), and the at most 19 additions of non-negative terms once
//   each, in whatever order (u; exact where the sum is subnormal). So
//   |P - D| <= ((1 + u)^22 - 1) D + 20 * 2^-1075 <= 23u D + 2^-1070.
// - E: a difference rounds to the 64-bit significand and then to double
//   (2^-64 + u), the square to 64 bits (2^-64: no extended value underflows
//   here), each sum to 64 bits and then to double (2^-64 + u, or 2^-1075
//   absolute when subnormal); 23 such roundings give |E - D| <= 24u D + 2^-1070.
// For the entry b that E names, E_b <= E_k for the entry k of the least P,
// hence D_b <= (1 + 50u) D_k + 2^-1068, and
//   P_b <= (1 + 23u) D_b + 2^-1070 <= (1 + 100u) P_k + 2^-1066,
// far inside the slacks (100u < 2^-46 < 2^-40; 2^-1066 < 1e-300), also after
// the test's own rounding of the product and the sum (a relative u more).
// Every entry E ranks among the k nearest passes the same way against the
// k-th least P. P is not finite only when some difference or its square
// overflowed or was not a number, and then E is not below NO_MATCH_DISTANCE
// either: such an entry is never named and needs no exact measure.
inline constexpr double PLAIN_RELATIVE_SLACK = 0x1p-40;
inline constexpr double PLAIN_ABSOLUTE_SLACK = 1e-300;

struct TMatch {
  std::size_t Entry = NO_ENTRY;
  double Distance = NO_MATCH_DISTANCE;
  bool operator==(const TMatch&) const = default;
};

// The k nearest of the first `count` entries, nearest first. Entries are
// measured in order, and one displaces a kept one only when it is strictly
// nearer, so of equally near entries the earlier comes first: the first match
// is the entry identification names. Entries from rows.size() on have no row
// yet and count as rows of 0.0. Fewer than k matches when fewer entries are
// nearer than NO_MATCH_DISTANCE; with none, identification names entry 0.
std::vector<TMatch> NearestEntries(const FeatureVector& probe, std::span<const FeatureVector> rows,
                                   std::size_t count, std::size_t k = 1);

}  // namespace app
