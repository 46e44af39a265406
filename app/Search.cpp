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
  for (std::size_t entry = 0; entry < count; ++entry)
    Offer(kept, k, {entry, SquaredDistance(probe, entry < rows.size() ? rows[entry] : kZeroRow)});
  return kept;
}

}  // namespace app
