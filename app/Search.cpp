#include "app/Search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The plain double distance (Search.h bounds its error): two lanes of ten
// terms each, which SSE2 runs side by side.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
static_assert(TPWD::FEATURE_COUNT % 2 == 0);

double PlainDistance(const FeatureVector& probe, const FeatureVector& row) {
  Pair sum{};
  for (std::size_t j = 0; j < row.size(); j += 2) {
    Pair a, b;
    std::memcpy(&a, probe.data() + j, sizeof a);
    std::memcpy(&b, row.data() + j, sizeof b);
    const Pair difference = a - b;
    sum += difference * difference;
  }
  return sum[0] + sum[1];
}

}  // namespace

std::vector<TMatch> NearestEntries(const FeatureVector& probe, std::span<const FeatureVector> rows,
                                   std::size_t count, std::size_t k) {
  std::vector<TMatch> kept;
  if (k == 0 || count == 0) return kept;
  kept.reserve(std::min(k, count));
  auto rowOf = [&](std::size_t entry) -> const FeatureVector& { return entry < rows.size() ? rows[entry] : kZeroRow; };

  // First pass: every entry's plain distance, and the k-th least of them.
  std::vector<double> plain(count);
  for (std::size_t entry = 0; entry < count; ++entry) plain[entry] = PlainDistance(probe, rowOf(entry));
  double least = INFINITY;
  if (k == 1) {
    for (const double p : plain)
      if (p < least) least = p;
  } else {
    std::vector<double> finite;
    for (const double p : plain)
      if (std::isfinite(p)) finite.push_back(p);
    if (finite.size() >= k) {
      std::nth_element(finite.begin(), finite.begin() + static_cast<std::ptrdiff_t>(k - 1), finite.end());
      least = finite[k - 1];
    }
  }

  // Second pass, in entry order: the exact distance of every entry the bound
  // cannot tell from the k-th nearest.
  const double bound = least * (1.0 + PLAIN_RELATIVE_SLACK) + PLAIN_ABSOLUTE_SLACK;
  for (std::size_t entry = 0; entry < count; ++entry)
    if (std::isfinite(plain[entry]) && plain[entry] <= bound)
      Offer(kept, k, {entry, SquaredDistance(probe, rowOf(entry))});
  return kept;
}

}  // namespace app
