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
