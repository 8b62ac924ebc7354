// The grid of soil-structure combinations and the search for the one whose
// theoretical porosity lies nearest to the measured porosity.
#pragma once

#include <array>
#include <cstdint>

namespace calc {

struct GridCell {
  std::int32_t epsilon = 0;  // single grains, %
  std::int32_t delta = 0;    // aggregates, % (100 - epsilon)
  std::int32_t beta = 0;     // 55-type aggregates, %
  std::int32_t gamma = 0;    // 45-type single grains, % (100 - beta)
  double porosity = 0;       // Ki, %
  double distance = 0;       // |Ki - K|
};

inline constexpr int kGridRows = 50;     // epsilon = 2, 4, ... 100
inline constexpr int kGridColumns = 51;  // beta = 0, 2, ... 100

using GridRowPorosities = std::array<double, kGridColumns>;

// 50 x 51 cells, indexed from 1 as the tables of the soil lab are.
class PorosityGrid {
 public:
  // Fills every cell's percentages and Ki, and its distance to k.
  explicit PorosityGrid(double k);

  const GridCell& At(int row, int column) const;  // 1-based
  const std::array<GridCell, kGridColumns>& Row(int row) const;  // 1-based, columns in order
  GridRowPorosities RowPorosities(int row) const;  // Ki of columns 1..51

 private:
  std::array<std::array<GridCell, kGridColumns>, kGridRows> cells_{};
};

// Ki = (beta*0.006501 + gamma*0.005354) * delta + epsilon*0.2146, evaluated
// in double precision in exactly that order.
double TheoreticalPorosity(int epsilon, int delta, int beta, int gamma);

struct StructureCombination {
  int epsilon = 0;
  int delta = 0;
  int beta = 0;
  int gamma = 0;
  bool operator==(const StructureCombination&) const = default;
};

// The nearest-combination search, scanned row by row so that a caller can
// do its own work between rows. Starts with cell (1,1) as the candidate; a
// cell replaces the candidate only when strictly nearer, so of equally near
// cells the first met (smallest epsilon, then smallest beta) wins.
class NearestCombinationSearch {
 public:
  explicit NearestCombinationSearch(const PorosityGrid& grid);
  void ScanRow(int row);  // 1-based; rows are scanned in rising order
  StructureCombination Candidate() const;

 private:
  const PorosityGrid& grid_;
  const GridCell* best_;
};

// The whole search at once: every row scanned in order.
StructureCombination FindNearestCombination(const PorosityGrid& grid);

// The same combination for K as FindNearestCombination(PorosityGrid(k)),
// without a grid of distances: a binary search among the porosities
// sorted once, then, among the equally near cells (rarely more than one),
// the first the scan would meet. A few dozen operations for a K; the chain
// and the Monte Carlo runs, which search for every sample, use it.
StructureCombination NearestCombination(double k);

}  // namespace calc
