// The grid of theoretical porosities and the nearest-combination
// search.
#include "calc/structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "calc/porosity.h"

namespace {

using calc::FindNearestCombination;
using base::FormatFixed;
using calc::kGridColumns;
using calc::kGridRows;
using calc::NearestCombination;
using calc::NearestCombinationSearch;
using calc::PorosityGrid;
using calc::StructureCombination;
using calc::TheoreticalPorosity;

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The exact decimal value of the formula, computed in integers of 1e-6:
// (beta*0.006501 + gamma*0.005354)*delta + epsilon*0.2146.
std::string ExactDecimal(int epsilon, int delta, int beta, int gamma) {
  const long long micro =
      (static_cast<long long>(beta) * 6501 + static_cast<long long>(gamma) * 5354) *
          delta +
      static_cast<long long>(epsilon) * 214600;
  char text[64];
  std::snprintf(text, sizeof text, "%lld.%06lld", micro / 1000000,
                micro % 1000000);
  return text;
}

struct SelectedCell {
  int row, column;
  int epsilon, delta, beta, gamma;
  const char* porosity;  // "%f"
};

TEST(TheoreticalPorosity, SelectedPorosities) {
  const SelectedCell cells[] = {
      {1, 1, 2, 98, 0, 100, "52.898400"},
      {1, 2, 2, 98, 2, 98, "53.123212"},
      {2, 1, 4, 96, 0, 100, "52.256800"},
      {25, 26, 50, 50, 50, 50, "40.367500"},
      {49, 1, 98, 2, 0, 100, "22.101600"},
      {1, 51, 2, 98, 100, 0, "64.139000"},   // the highest
      {50, 1, 100, 0, 0, 100, "21.460000"},  // the lowest
  };
  const PorosityGrid grid(0.0);
  for (const auto& c : cells) {
    const calc::GridCell& cell = grid.At(c.row, c.column);
    EXPECT_EQ(cell.epsilon, c.epsilon);
    EXPECT_EQ(cell.delta, c.delta);
    EXPECT_EQ(cell.beta, c.beta);
    EXPECT_EQ(cell.gamma, c.gamma);
    EXPECT_EQ(FormatFixed(cell.porosity, 6), c.porosity)
        << c.row << "," << c.column;
    EXPECT_EQ(Bits(cell.porosity),
              Bits(TheoreticalPorosity(c.epsilon, c.delta, c.beta, c.gamma)));
  }
  EXPECT_EQ(FormatFixed(grid.At(1, 1).porosity, 4), "52.8984");
  EXPECT_EQ(FormatFixed(grid.At(25, 26).porosity, 4), "40.3675");
}

TEST(TheoreticalPorosity, IsEvaluatedInTheGivenOrder) {
  const double beta = 90, gamma = 10, delta = 74, epsilon = 26;
  const double expected =
      ((beta * 0.006501 + gamma * 0.005354) * delta) + epsilon * 0.2146;
  EXPECT_EQ(Bits(TheoreticalPorosity(26, 74, 90, 10)), Bits(expected));
  EXPECT_EQ(FormatFixed(TheoreticalPorosity(26, 74, 90, 10), 6), "52.838220");
}

TEST(PorosityGrid, CellsArePercentagesOfTheirRowAndColumn) {
  const PorosityGrid grid(52.8);
  for (int i = 1; i <= kGridRows; ++i) {
    for (int j = 1; j <= kGridColumns; ++j) {
      const calc::GridCell& cell = grid.At(i, j);
      ASSERT_EQ(cell.epsilon, 2 * i);
      ASSERT_EQ(cell.delta, 100 - 2 * i);
      ASSERT_EQ(cell.beta, 2 * (j - 1));
      ASSERT_EQ(cell.gamma, 100 - 2 * (j - 1));
      ASSERT_EQ(Bits(cell.distance), Bits(std::fabs(cell.porosity - 52.8)));
    }
  }
  EXPECT_THROW(grid.At(0, 1), std::out_of_range);
  EXPECT_THROW(grid.At(51, 1), std::out_of_range);
  EXPECT_THROW(grid.At(1, 52), std::out_of_range);
}

TEST(PorosityGrid, EveryPorosityPrintsAsItsExactDecimal) {
  const PorosityGrid grid(0.0);
  for (int i = 1; i <= kGridRows; ++i) {
    for (int j = 1; j <= kGridColumns; ++j) {
      const calc::GridCell& c = grid.At(i, j);
      ASSERT_EQ(FormatFixed(c.porosity, 6),
                ExactDecimal(c.epsilon, c.delta, c.beta, c.gamma))
          << i << "," << j;
    }
  }
}

TEST(PorosityGrid, RowFiftyIsAll2146ToTheLastBit) {
  const PorosityGrid grid(30.0);
  const calc::GridRowPorosities row = grid.RowPorosities(50);
  for (int j = 0; j < kGridColumns; ++j) {
    EXPECT_EQ(Bits(row[j]), Bits(row[0])) << j + 1;
    EXPECT_EQ(Bits(row[j]), Bits(100 * 0.2146)) << j + 1;
    EXPECT_EQ(FormatFixed(row[j], 6), "21.460000");
  }
  EXPECT_EQ(row[0], 21.46);  // and the double nearest 21.46 itself
}

TEST(PorosityGrid, RowsOneToFortyNineRiseStrictlyAndAreDistinct) {
  const PorosityGrid grid(0.0);
  std::set<std::uint64_t> seen;
  for (int i = 1; i <= kGridRows - 1; ++i) {
    const calc::GridRowPorosities row = grid.RowPorosities(i);
    for (int j = 0; j < kGridColumns; ++j) {
      EXPECT_EQ(Bits(row[j]), Bits(grid.At(i, j + 1).porosity));
      if (j > 0) {
        EXPECT_LT(row[j - 1], row[j]) << i << "," << j + 1;
      }
      seen.insert(Bits(row[j]));
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(49 * kGridColumns));
}

TEST(PorosityGrid, PorositiesDoNotDependOnK) {
  const PorosityGrid a(10.0), b(90.0);
  for (int i = 1; i <= kGridRows; ++i) {
    const auto ra = a.RowPorosities(i), rb = b.RowPorosities(i);
    EXPECT_EQ(std::memcmp(ra.data(), rb.data(), sizeof(double) * ra.size()), 0);
  }
}

struct SearchCase {
  const char* particleDensity;
  const char* bulkDensity;
  StructureCombination expected;
};

TEST(NearestCombination, ListedDensities) {
  const SearchCase cases[] = {
      {"2.65", "1.25", {26, 74, 90, 10}},
      {"2.7", "1.35", {28, 72, 66, 34}},
      {"2.6", "1.2", {10, 90, 34, 66}},
      {"2.65", "1.2482", {2, 98, 0, 100}},  // the first cell itself
      {"2.65", "2.1", {100, 0, 0, 100}},    // K below 21.46: row 50, first
      {"2.65", "", {2, 98, 100, 0}},        // K = 100: the highest cell
  };
  for (const auto& c : cases) {
    const double k = calc::MeasuredPorosity(base::ParseNumber(c.particleDensity),
                                            base::ParseNumber(c.bulkDensity));
    const PorosityGrid grid(k);
    const StructureCombination got = FindNearestCombination(grid);
    EXPECT_EQ(got, c.expected) << c.particleDensity << " / " << c.bulkDensity
                               << ": " << got.epsilon << " " << got.delta << " "
                               << got.beta << " " << got.gamma;
  }
}

TEST(NearestCombination, WinnersPorosities) {
  const PorosityGrid grid(calc::MeasuredPorosity(2.65, 1.25));
  EXPECT_EQ(FormatFixed(grid.At(13, 46).porosity, 6), "52.838220");
  const PorosityGrid grid2(50.0);
  EXPECT_EQ(FormatFixed(grid2.At(14, 34).porosity, 6), "50.008144");
  const PorosityGrid grid3(calc::MeasuredPorosity(2.6, 1.2));
  EXPECT_EQ(FormatFixed(grid3.At(5, 18).porosity, 6), "53.841820");
}

TEST(NearestCombination, EndsAndTies) {
  const StructureCombination lowest{100, 0, 0, 100};
  const StructureCombination highest{2, 98, 100, 0};
  for (double k : {21.46, 21.0, 0.0, -5.0}) {
    EXPECT_EQ(FindNearestCombination(PorosityGrid(k)), lowest) << k;
  }
  for (double k : {64.139, 64.2, 100.0, 1e6}) {
    EXPECT_EQ(FindNearestCombination(PorosityGrid(k)), highest) << k;
  }
  // So huge a K that every |Ki - K| rounds to the same double: no cell is
  // strictly nearer than the first, which stays (the literal algorithm).
  EXPECT_EQ(FindNearestCombination(PorosityGrid(1e300)),
            (StructureCombination{2, 98, 0, 100}));
  // A NaN K makes every comparison false: the first cell stays.
  EXPECT_EQ(FindNearestCombination(
                PorosityGrid(std::numeric_limits<double>::quiet_NaN())),
            (StructureCombination{2, 98, 0, 100}));
}

TEST(NearestCombination, StrictTieBreakKeepsTheFirstCellMet) {
  // For neighbouring porosities a < b (rows 1..49), a K midway between them
  // that is exactly as far from both (as doubles) must give the cell met
  // first in the scan, whichever of the two it is.
  const PorosityGrid probe(0.0);
  struct Entry {
    double porosity;
    int order;  // scan position
  };
  std::vector<Entry> entries;
  for (int i = 1; i <= kGridRows - 1; ++i) {
    for (int j = 1; j <= kGridColumns; ++j) {
      entries.push_back({probe.At(i, j).porosity, (i - 1) * kGridColumns + j - 1});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& x, const Entry& y) { return x.porosity < y.porosity; });
  int ties = 0;
  for (std::size_t n = 1; n < entries.size(); ++n) {
    const Entry& a = entries[n - 1];
    const Entry& b = entries[n];
    const double k = a.porosity + (b.porosity - a.porosity) / 2;
    if (std::fabs(a.porosity - k) != std::fabs(b.porosity - k)) continue;
    ++ties;
    const int first = std::min(a.order, b.order);
    const StructureCombination expected{
        2 * (first / kGridColumns + 1), 100 - 2 * (first / kGridColumns + 1),
        2 * (first % kGridColumns), 100 - 2 * (first % kGridColumns)};
    ASSERT_EQ(FindNearestCombination(PorosityGrid(k)), expected) << k;
  }
  EXPECT_GT(ties, 100);
}

TEST(NearestCombination, RowByRowScanGivesTheSameAsTheWholeSearch) {
  for (double k : {52.830188679245282, 50.0, 33.3, 45.0, 60.0}) {
    const PorosityGrid grid(k);
    NearestCombinationSearch search(grid);
    EXPECT_EQ(search.Candidate(), (StructureCombination{2, 98, 0, 100}));
    for (int i = 1; i <= kGridRows; ++i) search.ScanRow(i);
    EXPECT_EQ(search.Candidate(), FindNearestCombination(grid)) << k;
    // The winner is a nearest cell and no earlier cell is equally near.
    const StructureCombination w = search.Candidate();
    const int wi = w.epsilon / 2, wj = w.beta / 2 + 1;
    const double best = grid.At(wi, wj).distance;
    for (int i = 1; i <= kGridRows; ++i) {
      for (int j = 1; j <= kGridColumns; ++j) {
        const double d = grid.At(i, j).distance;
        ASSERT_GE(d, best);
        if (i < wi || (i == wi && j < wj)) {
          ASSERT_GT(d, best);
        }
      }
    }
  }
}

// The quick search against the full scan the window runs, over K chosen
// to catch a search that is only nearly right: every porosity itself and
// the doubles beside it, midpoints (where two cells are exactly as near),
// the ends of the grid and beyond, and K that are no number at all.
std::vector<double> SortedPorosities() {
  const PorosityGrid grid(0.0);
  std::vector<double> porosities;
  for (int i = 1; i <= kGridRows; ++i) {
    for (int j = 1; j <= kGridColumns; ++j) porosities.push_back(grid.At(i, j).porosity);
  }
  std::sort(porosities.begin(), porosities.end());
  porosities.erase(std::unique(porosities.begin(), porosities.end()), porosities.end());
  return porosities;
}

std::vector<double> EveryPorosityAndItsNeighbours() {
  std::vector<double> ks;
  for (double p : SortedPorosities()) {
    ks.push_back(p);
    ks.push_back(std::nextafter(p, -1e9));
    ks.push_back(std::nextafter(p, 1e9));
  }
  return ks;
}

std::vector<double> MidpointsAndTheirNeighbours() {
  const std::vector<double> p = SortedPorosities();
  std::vector<double> ks;
  for (std::size_t n = 1; n < p.size(); ++n) {
    const double k = p[n - 1] + (p[n] - p[n - 1]) / 2;
    ks.push_back(k);
    ks.push_back(std::nextafter(k, -1e9));
    ks.push_back(std::nextafter(k, 1e9));
  }
  return ks;
}

std::vector<double> RandomAcrossAndBeyondTheGrid() {
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> inside(21.0, 65.0), wide(-50.0, 150.0);
  std::vector<double> ks;
  for (int n = 0; n < 1500; ++n) ks.push_back(inside(random));
  for (int n = 0; n < 500; ++n) ks.push_back(wide(random));
  // Random bit patterns: any double at all, huge, tiny and subnormal ones.
  for (int n = 0; n < 500; ++n) {
    const std::uint64_t bits = random();
    double k;
    std::memcpy(&k, &bits, sizeof k);
    ks.push_back(k);
  }
  return ks;
}

std::vector<double> EndsAndNoNumbers() {
  const double inf = std::numeric_limits<double>::infinity();
  return {21.46, std::nextafter(21.46, 0.0), 64.139, 0.0, -0.0, -5.0, 100.0, 1e6, 1e300, -1e300,
          std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
          std::numeric_limits<double>::denorm_min(), inf, -inf,
          std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
}

TEST(NearestCombination, QuickSearchGivesTheFullScansCombination) {
  const struct {
    const char* meaning;
    std::function<std::vector<double>()> ks;
  } rows[] = {
      {"every porosity and the doubles either side of it", EveryPorosityAndItsNeighbours},
      {"midway between neighbouring porosities, and either side", MidpointsAndTheirNeighbours},
      {"random K across the grid, beyond it, and random bit patterns", RandomAcrossAndBeyondTheGrid},
      {"the grid's ends, huge K, infinities and NaN", EndsAndNoNumbers},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.meaning);
    for (const double k : row.ks()) {
      const StructureCombination expected = FindNearestCombination(PorosityGrid(k));
      const StructureCombination got = NearestCombination(k);
      ASSERT_EQ(got, expected) << std::hexfloat << k << ": " << got.epsilon << " " << got.beta
                               << " instead of " << expected.epsilon << " " << expected.beta;
    }
  }
}

TEST(NearestCombination, QuickSearchKeepsTheFirstOfEquallyNearCells) {
  // The midpoints whose two neighbours are exactly as near: the cell the
  // scan meets first must win whether it is the lower or the higher.
  const std::vector<double> p = SortedPorosities();
  int lowerFirst = 0, higherFirst = 0;
  for (std::size_t n = 1; n < p.size(); ++n) {
    const double k = p[n - 1] + (p[n] - p[n - 1]) / 2;
    if (std::fabs(p[n - 1] - k) != std::fabs(p[n] - k)) continue;
    const StructureCombination got = NearestCombination(k);
    ASSERT_EQ(got, FindNearestCombination(PorosityGrid(k))) << std::hexfloat << k;
    const double won = TheoreticalPorosity(got.epsilon, got.delta, got.beta, got.gamma);
    (won == p[n - 1] ? lowerFirst : higherFirst) += 1;
  }
  EXPECT_GT(lowerFirst, 50);
  EXPECT_GT(higherFirst, 50);
}

}  // namespace
