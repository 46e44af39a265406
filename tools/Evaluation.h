#pragma once
// How well the features tell the people of a data set apart: every analysed
// entry left out in turn and named by the nearest of the others.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/Search.h"
#include "tools/Progress.h"
#include "tools/TrainingSet.h"

namespace tools {

// A confusion table with more labels than this no longer reads as a table;
// the confusions are listed instead.
inline constexpr std::size_t MAX_CONFUSION_LABELS = 40;

struct TLabelTally {
  std::size_t Entries = 0;  // left out
  std::size_t Right = 0;    // named by an entry of their own label
};

struct TEvaluation {
  std::vector<std::size_t> Entries;  // left out in turn: every analysed entry, in order
  std::vector<app::TMatch> Named;    // what the search named for each
  // Labels[0, Rows()) are those of the entries left out, in order of their
  // first entry; the labels after them were only named.
  std::vector<std::string> Labels;
  std::vector<TLabelTally> Tallies;  // one for each of Labels[0, Rows())
  // (label of the entry left out, label named) -> entries; cells of 0 are absent.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> Confusion;
  std::size_t Right = 0;

  std::size_t Rows() const { return Tallies.size(); }
  bool NamedRight(std::size_t k) const;
  // The index in Labels of the label of entry Entries[k], and of the one named.
  std::vector<std::size_t> LabelLeftOut, LabelNamed;
};

// Leaves out every analysed entry of the set in turn, on all cores.
TEvaluation Evaluate(const TTrainingSet& set, TProgress& progress);

// right / total as a percentage with one decimal at most, in the program's
// number text: "95.8%", "100%".
std::string Percentage(std::size_t right, std::size_t total);

}  // namespace tools
