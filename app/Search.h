#pragma once
// The nearest training entries of a picture's features: the search that
// identification runs, and the same search for every entry of a table left
// out in turn.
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

// Every entry of a table against all the others: for entry i, the first match
// NearestEntries gives for row i among the table without entry i, numbered as
// in the whole table. With no match (a table of one entry) the match is
// {NO_ENTRY, NO_MATCH_DISTANCE}.
//
// Measuring every pair exactly as identification does would take minutes for
// a large table, so each pair is first measured in plain double arithmetic,
// whose result lies within a tiny relative bound of the exact one; only the
// entries within that bound of the least are measured exactly, in order.
// Rows of equal value are measured once.
class TLeaveOneOut {
 public:
  // The table must outlive this object. The plain distances are measured
  // with the widest vector unit the processor has, or with SSE2 alone when
  // widestUnit is false; both give the same bits.
  explicit TLeaveOneOut(std::span<const FeatureVector> rows, bool widestUnit = true);

  // The matches of the given entries, one each. Safe to call from several
  // threads at once, each with a scratch vector of its own.
  void NearestOthers(std::span<const std::size_t> entries, std::span<TMatch> matches,
                     std::vector<double>& scratch) const;

 private:
  void MatchFromDistances(std::size_t entry, const double* approximate, TMatch& match) const;

  std::span<const FeatureVector> rows_;
  // Entry -> the value its row holds, numbered in order of first appearance;
  // NO_ENTRY for a row that is not finite, which no search ever names.
  std::vector<std::size_t> valueOf_;
  // Per value: its earliest entry, and the entry after that (NO_ENTRY if none).
  std::vector<std::size_t> first_, second_;
  // Component j of value v at j * stride_ + v; padding is NaN.
  std::vector<double> columns_;
  std::size_t stride_ = 0;
  bool avx2_ = false;
};

}  // namespace app
