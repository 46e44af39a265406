#pragma once
// Small metafiles that make a careless player or painter work for minutes:
// dotted, dashed and wide pens far outside the picture, polygons whose every
// edge crosses it, curves the size of a city, font churn, spaced text,
// glyphs larger than the picture, millions of records and points. Built
// here so that the tests draw each once and the benchmarks time them.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct THostileMetafile {
  std::string Name;
  std::string Bytes;
  bool Emf = true;
  // Something of the drawing lies inside the picture and fits the drawing
  // budget: drawing leaves ink there. A shape that alone needs more than the
  // whole budget (a fill of 5,000 edges across the picture, a curve that
  // takes more halvings than the budget has) is not drawn at all.
  bool InkInView = true;
  // Reading may refuse it (TooLarge): at full size it holds more of some
  // part than a picture's budget allows.
  bool MayRefuse = false;
};

// Test names and failures show a file by its name.
inline void PrintTo(const THostileMetafile& f, std::ostream* os) { *os << f.Name; }

// The set; `full` builds them at the sizes that took seconds to minutes
// (up to 62 MB; bench/hostile_bench.cpp draws them, and
// make_hostile_metafiles writes them), otherwise at sizes that still go
// past every limit but load quickly.
std::vector<THostileMetafile> HostileMetafiles(bool full);
// Files the full set holds beyond the small one's (a polygon of a million points).
inline constexpr std::size_t kFullOnlyHostileMetafiles = 1;

// A WMF whose table of `objects` slots is filled with brushes; with churn,
// it then deletes and creates one object `churn` times, each time freeing
// a slot near the top so that the lowest free one is far from the start.
std::string WmfObjectTableFill(int objects, int churn);

}  // namespace testing_support
