// The nearest-entry search: its order and tie rule, and leave-one-out, which
// must name exactly what the plain search names for every entry left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/Search.h"
#include "tools/LeaveOneOut.h"

namespace {

using app::FeatureVector;
using app::NO_ENTRY;
using app::NO_MATCH_DISTANCE;
using app::TMatch;

FeatureVector Filled(double value) {
  FeatureVector row;
  row.fill(value);
  return row;
}

FeatureVector Unit(std::size_t j) {
  FeatureVector row{};
  row[j] = 1.0;
  return row;
}

std::vector<std::size_t> EntriesOf(const std::vector<TMatch>& matches) {
  std::vector<std::size_t> entries;
  for (const TMatch& m : matches) entries.push_back(m.Entry);
  return entries;
}

struct TNearestCase {
  std::string Name;
  std::vector<FeatureVector> Rows;
  std::size_t Count;  // entries searched; those past Rows are rows of 0.0
  std::size_t K;
  std::vector<std::size_t> Expected;
};
void PrintTo(const TNearestCase& c, std::ostream* os) { *os << c.Name; }

class NearestEntries : public ::testing::TestWithParam<TNearestCase> {};

const FeatureVector kProbe = Unit(0);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_P(NearestEntries, OrdersByDistanceThenByEntry) {
  const TNearestCase& c = GetParam();
  const std::vector<TMatch> matches = app::NearestEntries(kProbe, c.Rows, c.Count, c.K);
  EXPECT_EQ(EntriesOf(matches), c.Expected);
  for (const TMatch& m : matches) {
    const FeatureVector row = m.Entry < c.Rows.size() ? c.Rows[m.Entry] : FeatureVector{};
    EXPECT_EQ(m.Distance, app::SquaredDistance(kProbe, row)) << m.Entry;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestEntries,
    ::testing::Values(
        TNearestCase{"NoEntriesNoMatch", {}, 0, 1, {}},
        TNearestCase{"KZeroNoMatch", {kProbe}, 1, 0, {}},
        TNearestCase{"TheNearestFirst", {Unit(1), kProbe, Filled(0.5)}, 3, 3, {1, 0, 2}},
        // Unit(1), Unit(2) and Unit(3) all lie at distance 2 from the probe.
        TNearestCase{"TiesKeepTheirOrder", {Unit(1), Unit(2), kProbe, Unit(3)}, 4, 4, {2, 0, 1, 3}},
        TNearestCase{"AKeptTieIsNotDisplaced", {Unit(1), Unit(2), Unit(3)}, 3, 2, {0, 1}},
        TNearestCase{"KBeyondTheEntries", {Unit(1), kProbe}, 2, 10, {1, 0}},
        TNearestCase{"OnlyCountEntriesAreSearched", {Unit(1), Filled(1.0), kProbe}, 2, 2, {0, 1}},
        // Rows of 0.0 lie at distance 1: nearer than Unit(1), and tied among themselves.
        TNearestCase{"EntriesWithoutARowAreZeroRows", {Unit(1)}, 3, 3, {1, 2, 0}},
        TNearestCase{"ANotANumberIsNeverNamed", {Filled(kNaN), Unit(1)}, 2, 2, {1}},
        TNearestCase{"AnInfinityIsNeverNamed", {Filled(INFINITY)}, 1, 1, {}},
        TNearestCase{"MoreThanOneBlockOfLanes",
                     {Unit(1), Unit(2), Unit(3), Unit(4), Unit(5), Filled(0.0), Unit(6), kProbe, Unit(7)}, 9, 3,
                     {7, 5, 0}}),
    [](const ::testing::TestParamInfo<TNearestCase>& info) { return info.param.Name; });

// The search as identification has always run it: every entry measured
// exactly, the k least distances below the start, ties in entry order.
std::vector<TMatch> EveryEntryExactly(const FeatureVector& probe, const std::vector<FeatureVector>& rows,
                                      std::size_t count, std::size_t k) {
  std::vector<TMatch> all;
  for (std::size_t i = 0; i < count; ++i) {
    const double d = app::SquaredDistance(probe, i < rows.size() ? rows[i] : FeatureVector{});
    if (d < NO_MATCH_DISTANCE) all.push_back({i, d});
  }
  std::stable_sort(all.begin(), all.end(), [](const TMatch& a, const TMatch& b) { return a.Distance < b.Distance; });
  if (all.size() > k) all.resize(k);
  return all;
}

double Ulps(double x, int steps);
FeatureVector RandomRow(std::mt19937_64& random);

// Tables where the plain first pass cannot tell the entries apart: exact
// ties, distances a few units in the last place apart, differences that are
// one set of numbers in other orders (equal exact distances whose rounded
// ones differ), subnormal squares, and rows that are not numbers.
struct TNearTieCase {
  std::string Name;
  std::size_t Entries;
  std::vector<FeatureVector> (*Table)(const FeatureVector& probe, std::size_t entries, std::mt19937_64& random);
};
void PrintTo(const TNearTieCase& c, std::ostream* os) { *os << c.Name; }

std::vector<FeatureVector> ExactTies(const FeatureVector& probe, std::size_t entries, std::mt19937_64& random) {
  std::vector<FeatureVector> rows;
  const FeatureVector near = RandomRow(random);
  for (std::size_t i = 0; i < entries; ++i) rows.push_back(i % 97 == 13 ? near : RandomRow(random));
  rows[entries - 1] = probe;
  rows[entries / 2] = probe;
  return rows;
}

std::vector<FeatureVector> FewUlpsApart(const FeatureVector& probe, std::size_t entries, std::mt19937_64& random) {
  std::uniform_int_distribution<int> steps(-3, 3), component(0, 19);
  FeatureVector base = probe;
  for (double& x : base) x += 1e-3;
  std::vector<FeatureVector> rows;
  for (std::size_t i = 0; i < entries; ++i) {
    FeatureVector row = base;
    for (int n = 0; n < 3; ++n) {
      double& x = row[static_cast<std::size_t>(component(random))];
      x = Ulps(x, steps(random));
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<FeatureVector> ShuffledDifferences(const FeatureVector& probe, std::size_t entries, std::mt19937_64& random) {
  std::uniform_real_distribution<double> small(-1e-3, 1e-3);
  FeatureVector difference;
  for (double& x : difference) x = small(random);
  std::vector<FeatureVector> rows;
  for (std::size_t i = 0; i < entries; ++i) {
    std::shuffle(difference.begin(), difference.end(), random);
    FeatureVector row;
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = probe[j] + difference[j];
    rows.push_back(i % 10 == 0 ? RandomRow(random) : row);
  }
  return rows;
}

std::vector<FeatureVector> SubnormalSquares(const FeatureVector& probe, std::size_t entries, std::mt19937_64&) {
  std::vector<FeatureVector> rows;
  for (std::size_t i = 0; i < entries; ++i) {
    FeatureVector row = probe;
    row[i % 20] += std::ldexp(static_cast<double>(i % 7), -540 + static_cast<int>(i % 5));
    row[(i + 3) % 20] = Ulps(row[(i + 3) % 20], static_cast<int>(i % 3));
    rows.push_back(row);
  }
  return rows;
}

std::vector<FeatureVector> NotNumbersAmongTies(const FeatureVector& probe, std::size_t entries, std::mt19937_64& random) {
  std::vector<FeatureVector> rows = FewUlpsApart(probe, entries, random);
  for (std::size_t i = 0; i < entries; i += 3) rows[i] = Filled(i % 2 == 0 ? kNaN : INFINITY);
  rows[1][5] = -INFINITY;
  rows[2][7] = 1e300;
  return rows;
}

class NearTies : public ::testing::TestWithParam<TNearTieCase> {};

TEST_P(NearTies, TheSearchNamesWhatMeasuringEveryEntryExactlyNames) {
  const TNearTieCase& c = GetParam();
  std::mt19937_64 random(26);
  for (int round = 0; round < 4; ++round) {
    FeatureVector probe = RandomRow(random);
    if (round == 3) probe = Filled(0.0);
    const std::vector<FeatureVector> rows = c.Table(probe, c.Entries, random);
    for (const std::size_t k : {std::size_t{1}, std::size_t{3}}) {
      // Past the table's rows, entries count as rows of 0.0.
      for (const std::size_t count : {rows.size(), rows.size() + 2}) {
        EXPECT_EQ(app::NearestEntries(probe, rows, count, k), EveryEntryExactly(probe, rows, count, k))
            << "round " << round << ", k " << k << ", count " << count;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, NearTies,
                         ::testing::Values(TNearTieCase{"ExactTies", 10000, ExactTies},
                                           TNearTieCase{"FewUlpsApart", 10000, FewUlpsApart},
                                           TNearTieCase{"FewUlpsApartSmall", 20, FewUlpsApart},
                                           TNearTieCase{"ShuffledDifferences", 10000, ShuffledDifferences},
                                           TNearTieCase{"SubnormalSquares", 2000, SubnormalSquares},
                                           TNearTieCase{"NotNumbersAmongTies", 500, NotNumbersAmongTies}),
                         [](const ::testing::TestParamInfo<TNearTieCase>& info) { return info.param.Name; });

// What leave-one-out must give: the plain search over the table without the
// entry, which is the first of the two nearest in the whole table that is
// not the entry itself.
TMatch Reference(const std::vector<FeatureVector>& rows, std::size_t left) {
  for (const TMatch& m : app::NearestEntries(rows[left], rows, rows.size(), 2))
    if (m.Entry != left) return m;
  return {};
}

// With the widest vector unit and with SSE2 alone, which must agree.
std::vector<TMatch> LeaveOneOut(const std::vector<FeatureVector>& rows) {
  std::vector<std::size_t> entries;
  for (std::size_t i = 0; i < rows.size(); ++i) entries.push_back(i);
  std::vector<TMatch> matches[2] = {std::vector<TMatch>(rows.size()), std::vector<TMatch>(rows.size())};
  for (int widest = 0; widest < 2; ++widest) {
    const tools::TLeaveOneOut search(rows, widest == 1);
    std::vector<double> scratch;
    search.NearestOthers(entries, matches[widest], scratch);
  }
  EXPECT_EQ(matches[0], matches[1]);
  return matches[1];
}

void ExpectLikeThePlainSearch(const std::vector<FeatureVector>& rows) {
  const std::vector<TMatch> matches = LeaveOneOut(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TMatch expected = Reference(rows, i);
    EXPECT_EQ(matches[i].Entry, expected.Entry) << "entry " << i;
    if (expected.Entry != NO_ENTRY) {
      EXPECT_EQ(matches[i].Distance, expected.Distance) << "entry " << i;
    }
  }
}

FeatureVector RandomRow(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  FeatureVector row;
  for (double& x : row) x = unit(random);
  return row;
}

// Steps a value by a few units in the last place.
double Ulps(double x, int steps) {
  for (int s = 0; s < steps; ++s) x = std::nextafter(x, 2.0);
  for (int s = 0; s > steps; --s) x = std::nextafter(x, -1.0);
  return x;
}

TEST(LeaveOneOut, NamesWhatThePlainSearchNamesForRandomRows) {
  std::mt19937_64 random(13);
  std::vector<FeatureVector> rows;
  for (int i = 0; i < 150; ++i) rows.push_back(RandomRow(random));
  ExpectLikeThePlainSearch(rows);
}

// Rows a few units in the last place apart: their distances are exact ties or
// differ in the last bits, where plain double arithmetic orders them wrongly.
TEST(LeaveOneOut, NamesWhatThePlainSearchNamesAmongNearTies) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> steps(-3, 3);
  std::uniform_int_distribution<int> component(0, 19);
  std::vector<FeatureVector> rows;
  for (int cluster = 0; cluster < 4; ++cluster) {
    const FeatureVector base = RandomRow(random);
    for (int i = 0; i < 40; ++i) {
      FeatureVector row = base;
      for (int n = 0; n < 3; ++n) {
        double& x = row[static_cast<std::size_t>(component(random))];
        x = Ulps(x, steps(random));
      }
      rows.push_back(row);
    }
  }
  ExpectLikeThePlainSearch(rows);
}

// Rows whose differences from a centre are one set of numbers in different
// orders: their exact distances from the centre are equal, and the rounded
// ones differ in the last bits, in one order for the extended unit and in
// another for plain double arithmetic.
TEST(LeaveOneOut, NamesWhatThePlainSearchNamesWhereRoundingDecides) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> middle(0.25, 0.75), small(-1e-3, 1e-3);
  std::vector<FeatureVector> rows;
  for (int cluster = 0; cluster < 200; ++cluster) {
    FeatureVector centre, difference;
    for (double& x : centre) x = middle(random);
    for (double& x : difference) x = small(random);
    rows.push_back(centre);
    for (int i = 0; i < 15; ++i) {
      std::shuffle(difference.begin(), difference.end(), random);
      FeatureVector row;
      for (std::size_t j = 0; j < row.size(); ++j) row[j] = centre[j] + difference[j];
      rows.push_back(row);
    }
  }
  ExpectLikeThePlainSearch(rows);
}

// Squares below the smallest normal double, which plain arithmetic flushes
// differently from the extended unit.
TEST(LeaveOneOut, NamesWhatThePlainSearchNamesForTinyDifferences) {
  std::vector<FeatureVector> rows;
  for (int i = 0; i < 30; ++i) {
    FeatureVector row = Filled(0.25);
    row[static_cast<std::size_t>(i % 20)] = std::ldexp(static_cast<double>(i % 7), -1070 + i % 5);
    row[19] = i % 3 == 0 ? 0.25 : Ulps(0.25, i % 4);
    rows.push_back(row);
  }
  rows.push_back(Filled(0.0));
  ExpectLikeThePlainSearch(rows);
}

TEST(LeaveOneOut, EqualRowsNameTheEarliestOtherOne) {
  // Entries 1, 3 and 4 hold one value, 0 and 2 another.
  const std::vector<FeatureVector> rows = {Unit(2), Filled(0.5), Unit(2), Filled(0.5), Filled(0.5), Unit(5)};
  const std::vector<TMatch> matches = LeaveOneOut(rows);
  const std::vector<std::size_t> expected = {2, 3, 0, 1, 1, 0};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(matches[i].Entry, expected[i]) << i;
  EXPECT_EQ(matches[1].Distance, 0.0);
  ExpectLikeThePlainSearch(rows);
}

TEST(LeaveOneOut, ManyProbesOfOneValueAndOddBatches) {
  std::mt19937_64 random(3);
  std::vector<FeatureVector> rows(9, Filled(1.0));
  for (int i = 0; i < 6; ++i) rows.push_back(RandomRow(random));
  rows.push_back(Filled(1.0));
  ExpectLikeThePlainSearch(rows);
}

TEST(LeaveOneOut, ALoneEntryAndRowsThatAreNotNumbersHaveNoMatch) {
  EXPECT_EQ(LeaveOneOut({Unit(1)})[0], TMatch{});
  const std::vector<TMatch> matches = LeaveOneOut({Filled(kNaN), Unit(1), Filled(kNaN), Unit(3)});
  EXPECT_EQ(matches[0], TMatch{});
  EXPECT_EQ(matches[1].Entry, 3u);
  EXPECT_EQ(matches[2], TMatch{});
  EXPECT_EQ(matches[3].Entry, 1u);
}

TEST(LeaveOneOut, OnlyTheAskedEntriesAreSearched) {
  const std::vector<FeatureVector> rows = {Unit(1), Unit(2), Filled(0.0), Unit(1)};
  const tools::TLeaveOneOut search(rows);
  const std::vector<std::size_t> entries = {3, 1};
  std::vector<TMatch> matches(2);
  std::vector<double> scratch;
  search.NearestOthers(entries, matches, scratch);
  EXPECT_EQ(matches[0], (TMatch{0, 0.0}));
  EXPECT_EQ(matches[1], (TMatch{2, 1.0}));
}

}  // namespace
