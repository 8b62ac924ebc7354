// The grid of soil-structure combinations and the nearest-combination
// search.
#include "calc/structure.h"

#include <cmath>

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

StructureCombination NearestCombinationSearch::Candidate() const {
  return StructureCombination{best_->epsilon, best_->delta, best_->beta,
                              best_->gamma};
}

StructureCombination FindNearestCombination(const PorosityGrid& grid) {
  NearestCombinationSearch search(grid);
  for (int i = 1; i <= kGridRows; ++i) search.ScanRow(i);
  return search.Candidate();
}

}  // namespace calc
