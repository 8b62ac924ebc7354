// The grid of soil-structure combinations and the nearest-combination
// search.
#include "calc/structure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace calc {

double TheoreticalPorosity(int epsilon, int delta, int beta, int gamma) {
  const double step1 = static_cast<double>(beta) * 0.006501;
  const double step2 = static_cast<double>(gamma) * 0.005354;
  const double step3 = step1 + step2;
  const double step4 = step3 * static_cast<double>(delta);
  const double step5 = static_cast<double>(epsilon) * 0.2146;
  return step4 + step5;
}

namespace {

// The cells with their porosities, which do not depend on K: built once.
using Cells = std::array<std::array<GridCell, kGridColumns>, kGridRows>;
const Cells& CellsWithoutDistances() {
  static const Cells cells = [] {
    Cells built{};
    for (int i = 1; i <= kGridRows; ++i) {
      for (int j = 1; j <= kGridColumns; ++j) {
        GridCell& cell = built[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
        cell.epsilon = 2 * i;
        cell.delta = 100 - 2 * i;
        cell.beta = 2 * (j - 1);
        cell.gamma = 100 - cell.beta;
        cell.porosity = TheoreticalPorosity(cell.epsilon, cell.delta, cell.beta, cell.gamma);
      }
    }
    return built;
  }();
  return cells;
}

// A cell's place in the scan: rows first, then columns, from 0.
using ScanPlace = std::size_t;

const GridCell& CellAt(ScanPlace place) {
  return CellsWithoutDistances()[place / kGridColumns][place % kGridColumns];
}

// The distinct porosities in rising order, each with the first cell in
// scan order that has it: of cells with one porosity only that one can
// win, since a later cell is never strictly nearer.
struct SortedPorosities {
  std::vector<double> porosities;
  std::vector<ScanPlace> firstPlaces;
};

SortedPorosities SortPorosities() {
  std::vector<ScanPlace> places(std::size_t{kGridRows} * kGridColumns);
  for (ScanPlace place = 0; place < places.size(); ++place) places[place] = place;
  std::stable_sort(places.begin(), places.end(),
                   [](ScanPlace a, ScanPlace b) { return CellAt(a).porosity < CellAt(b).porosity; });
  SortedPorosities sorted;
  for (const ScanPlace place : places) {
    const double porosity = CellAt(place).porosity;
    if (sorted.porosities.empty() || sorted.porosities.back() != porosity) {
      sorted.porosities.push_back(porosity);
      sorted.firstPlaces.push_back(place);
    }
  }
  return sorted;
}

const SortedPorosities& Sorted() {
  static const SortedPorosities sorted = SortPorosities();
  return sorted;
}

StructureCombination CombinationOf(const GridCell& cell) {
  return StructureCombination{cell.epsilon, cell.delta, cell.beta, cell.gamma};
}

}  // namespace

PorosityGrid::PorosityGrid(double k) : cells_(CellsWithoutDistances()) {
  for (auto& row : cells_) {
    for (GridCell& cell : row) cell.distance = std::fabs(cell.porosity - k);
  }
}

// Rows and columns outside 1..50 / 1..51 throw std::out_of_range.
const GridCell& PorosityGrid::At(int row, int column) const {
  return cells_.at(static_cast<std::size_t>(row - 1))
      .at(static_cast<std::size_t>(column - 1));
}

const std::array<GridCell, kGridColumns>& PorosityGrid::Row(int row) const {
  return cells_.at(static_cast<std::size_t>(row - 1));
}

GridRowPorosities PorosityGrid::RowPorosities(int row) const {
  GridRowPorosities out{};
  for (int j = 1; j <= kGridColumns; ++j) {
    out[static_cast<std::size_t>(j - 1)] = At(row, j).porosity;
  }
  return out;
}

NearestCombinationSearch::NearestCombinationSearch(const PorosityGrid& grid)
    : grid_(grid), best_(&grid.At(1, 1)) {}

void NearestCombinationSearch::ScanRow(int row) {
  for (const GridCell& cell : grid_.Row(row)) {
    // Strict: of equally near cells the first met stays the candidate.
    if (best_->distance > cell.distance) best_ = &cell;
  }
}

StructureCombination NearestCombinationSearch::Candidate() const { return CombinationOf(*best_); }

StructureCombination FindNearestCombination(const PorosityGrid& grid) {
  NearestCombinationSearch search(grid);
  for (int i = 1; i <= kGridRows; ++i) search.ScanRow(i);
  return search.Candidate();
}

StructureCombination NearestCombination(double k) {
  // A NaN K makes every comparison of the scan false: its first cell stays.
  if (std::isnan(k)) return CombinationOf(CellAt(0));
  const SortedPorosities& sorted = Sorted();
  const std::vector<double>& p = sorted.porosities;
  const auto distance = [&](std::size_t i) { return std::fabs(p[i] - k); };
  // p[i] - k rounds monotonically, so the distances fall up to K and rise
  // after it: the nearest porosities are the last at or below K or the
  // first above it, with any run of equally near ones beside them.
  const auto above = static_cast<std::size_t>(std::upper_bound(p.begin(), p.end(), k) - p.begin());
  const double nearest = std::min(distance(above > 0 ? above - 1 : above),
                                  distance(above < p.size() ? above : above - 1));
  std::size_t begin = above, end = above;
  while (begin > 0 && distance(begin - 1) == nearest) --begin;
  while (end < p.size() && distance(end) == nearest) ++end;
  // The scan keeps the first of the equally near cells it meets.
  ScanPlace first = sorted.firstPlaces[begin];
  for (std::size_t i = begin + 1; i < end; ++i) first = std::min(first, sorted.firstPlaces[i]);
  return CombinationOf(CellAt(first));
}

}  // namespace calc
