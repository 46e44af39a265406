#pragma once
// The search of identification run for every entry of a table left out in
// turn, as an evaluation of the features needs it.
#include <cstddef>
#include <span>
#include <vector>

#include "app/Analysis.h"
#include "app/Search.h"

namespace tools {

// Every entry of a table against all the others: for entry i, the first
// match app::NearestEntries gives for row i among the table without entry i,
// numbered as in the whole table. With no match (a table of one entry) the match is
// {app::NO_ENTRY, app::NO_MATCH_DISTANCE}.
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
  explicit TLeaveOneOut(std::span<const app::FeatureVector> rows, bool widestUnit = true);

  // The matches of the given entries, one each. Safe to call from several
  // threads at once, each with a scratch vector of its own.
  void NearestOthers(std::span<const std::size_t> entries, std::span<app::TMatch> matches,
                     std::vector<double>& scratch) const;

 private:
  void MatchFromDistances(std::size_t entry, const double* approximate, app::TMatch& match) const;

  std::span<const app::FeatureVector> rows_;
  // Entry -> the value its row holds, numbered in order of first appearance;
  // app::NO_ENTRY for a row that is not finite, which no search ever names.
  std::vector<std::size_t> valueOf_;
  // Per value: its earliest entry, and the entry after that (app::NO_ENTRY
  // if none).
  std::vector<std::size_t> first_, second_;
  // Component j of value v at j * stride_ + v; padding is NaN.
  std::vector<double> columns_;
  std::size_t stride_ = 0;
  bool avx2_ = false;
};

}  // namespace tools
