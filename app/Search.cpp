#include "app/Search.h"

#include <algorithm>

namespace app {
namespace {

// An entry the table has not reached: no picture, all 0.0.
const FeatureVector kZeroRow{};

// Keeps the k nearest matches so far, nearest first. A match goes after every
// kept one that is as near, so equally near entries stay in order.
void Offer(std::vector<TMatch>& kept, std::size_t k, const TMatch& match) {
  if (!(match.Distance < NO_MATCH_DISTANCE)) return;
  if (kept.size() == k) {
    if (!(match.Distance < kept.back().Distance)) return;
    kept.pop_back();
  }
  const auto at = std::upper_bound(kept.begin(), kept.end(), match.Distance,
                                   [](double distance, const TMatch& m) { return distance < m.Distance; });
  kept.insert(at, match);
}

}  // namespace

std::vector<TMatch> NearestEntries(const FeatureVector& probe, std::span<const FeatureVector> rows,
                                   std::size_t count, std::size_t k) {
  std::vector<TMatch> kept;
  if (k == 0) return kept;
  kept.reserve(std::min(k, count));
  // Entries are measured DISTANCE_LANES at a time, in order; lanes past the
  // last entry measure the probe against itself and are ignored.
  for (std::size_t first = 0; first < count; first += DISTANCE_LANES) {
    const std::size_t lanes = std::min(DISTANCE_LANES, count - first);
    const FeatureVector* lane[DISTANCE_LANES];
    for (std::size_t l = 0; l < DISTANCE_LANES; ++l) {
      const std::size_t entry = first + l;
      lane[l] = l >= lanes ? &probe : entry < rows.size() ? &rows[entry] : &kZeroRow;
    }
    double distances[DISTANCE_LANES];
    SquaredDistances(probe, lane, distances);
    for (std::size_t l = 0; l < lanes; ++l) Offer(kept, k, {first + l, distances[l]});
  }
  return kept;
}

}  // namespace app
