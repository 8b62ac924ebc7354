// One walk over a sheet's substream that tells everything reading its
// table's edges and appending to it needs: where the table of ROW, cell and
// DBCELL records lies, each row's records, the rows in use, and the records
// around the table that an append rewrites.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "store/xls/sheet_records.h"

namespace xls {

using RowRecord = std::array<std::uint8_t, kRowRecordSize>;

// Neighbouring cell records of one row, as they lie in the sheet.
struct StoredCells {
  std::uint16_t row = 0;
  std::span<const std::uint8_t> bytes;
};

// A sheet has tens of thousands of rows: nothing here is allocated per row
// that is only carried over.
struct TableRow {
  RowRecord rowRecord{};
  bool hasRowRecord = false;
  // Its cell records as stored: pieces firstPiece ... firstPiece +
  // pieceCount - 1 of the layout; or, once the row is filled, the records
  // written for it.
  std::size_t firstPiece = 0;
  std::size_t pieceCount = 0;
  std::vector<std::uint8_t> written;
  int firstCol = -1;
  int lastCol = -1;
  // Where its ROW record lies in the sheet, when it has one there.
  std::size_t rowRecordAt = SIZE_MAX;

  bool Empty() const { return !hasRowRecord && pieceCount == 0 && written.empty(); }

  void Cover(int first, int last) {
    firstCol = firstCol < 0 ? first : std::min(firstCol, first);
    lastCol = std::max(lastCol, last);
  }
};

// The table's rows by row number. A sheet of 65,000 rows has only its
// first block and its last ones walked, so only the rows touched are held;
// every other number reads as an empty row.
class RowTable {
 public:
  // One past the highest row number touched.
  std::size_t size() const { return slots_.size(); }
  const TableRow& operator[](std::size_t index) const {
    return slots_[index] == 0 ? kNoRow : rows_[slots_[index] - 1];
  }
  // The row, made empty when it was not touched yet; valid until the next
  // row is made.
  TableRow& At(std::uint16_t index) {
    if (slots_.size() <= index) slots_.resize(index + 1u);
    if (slots_[index] == 0) {
      rows_.emplace_back();
      touched_.push_back(index);
      slots_[index] = static_cast<std::uint32_t>(rows_.size());
    }
    return rows_[slots_[index] - 1];
  }
  // The numbers of the rows touched, in the order they were.
  std::span<const std::uint16_t> Touched() const { return touched_; }

 private:
  static const TableRow kNoRow;
  std::vector<std::uint32_t> slots_;  // by row number: 0, or 1 + the row's place in rows_
  std::vector<TableRow> rows_;        // in the order they were touched
  std::vector<std::uint16_t> touched_;
};

struct ColumnFormat {
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t xf;
};

struct SheetLayout {
  std::size_t tableBegin = 0;  // byte range of ROW, cell and DBCELL records
  std::size_t tableEnd = 0;
  std::size_t indexAt = 0;  // INDEX record, when hasIndex
  bool hasIndex = false;
  std::size_t dimensionsAt = 0;
  bool hasDimensions = false;
  std::uint16_t defaultRowHeight = 0x00FF;
  std::vector<ColumnFormat> columns;
  RowTable rows;                    // by row number, up to the last row in the table
  std::vector<StoredCells> pieces;  // by row, each row's in stored order
  std::size_t usedRows = 0;
  std::vector<std::size_t> dbCells;  // where the DBCELL records lie, in order
  std::optional<std::size_t> defColWidthAt;
  // Row blocks found through INDEX and DBCELL and never walked, kept as
  // they lie: bytes [unreadBegin, unreadEnd), whose rows lie between the
  // rows walked before and after them, and the columns their ROW records
  // give. Empty when the whole table was walked.
  std::size_t unreadBegin = 0;
  std::size_t unreadEnd = 0;
  int unreadFirstCol = -1;
  int unreadLastCol = -1;

  bool HasUnread() const { return unreadEnd > unreadBegin; }

  TableRow& Row(std::uint16_t index) { return rows.At(index); }
  void Store(std::uint16_t row, std::span<const std::uint8_t> record) {
    if (!pieces.empty() && pieces.back().row == row &&
        pieces.back().bytes.data() + pieces.back().bytes.size() == record.data()) {
      pieces.back().bytes = {pieces.back().bytes.data(),
                             pieces.back().bytes.size() + record.size()};
    } else {
      pieces.push_back({row, record});
    }
  }
  // Once every piece is stored: gives each row its run of pieces.
  void IndexPieces() {
    auto byRow = [](const StoredCells& a, const StoredCells& b) { return a.row < b.row; };
    if (!std::is_sorted(pieces.begin(), pieces.end(), byRow)) {
      std::stable_sort(pieces.begin(), pieces.end(), byRow);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      TableRow& row = Row(pieces[i].row);
      if (row.pieceCount == 0) row.firstPiece = i;
      ++row.pieceCount;
    }
  }
  // Where the row's first record starts and its last one ends in `sheet`;
  // nothing when the sheet holds none of it.
  std::optional<std::pair<std::size_t, std::size_t>> Extent(
      const TableRow& row, std::span<const std::uint8_t> sheet) const {
    std::size_t first = SIZE_MAX, end = 0;
    if (row.rowRecordAt != SIZE_MAX)
      first = row.rowRecordAt, end = row.rowRecordAt + kRowRecordSize;
    for (const StoredCells& piece : PiecesOf(row)) {
      const auto at = static_cast<std::size_t>(piece.bytes.data() - sheet.data());
      first = std::min(first, at);
      end = std::max(end, at + piece.bytes.size());
    }
    if (end == 0) return std::nullopt;
    return std::pair{first, end};
  }
  std::span<const StoredCells> PiecesOf(const TableRow& row) const {
    return std::span(pieces).subspan(row.firstPiece, row.pieceCount);
  }
  void AppendCells(const TableRow& row, std::vector<std::uint8_t>& out) const {
    for (const StoredCells& piece : PiecesOf(row)) {
      out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    }
    out.insert(out.end(), row.written.begin(), row.written.end());
  }
};

// Where the table is cut for an append: what lies before `keepEnd` is
// carried over as it lies, and the rows from `fromRow` on are written
// again behind it.
struct TableCut {
  std::size_t fromRow = 0;
  std::size_t keepEnd = 0;
};

// The cut for new rows from `firstNewRow` on: the rows already in the
// block that row joins are written again with them, and the blocks before
// it are kept when they end, at a DBCELL, before any record of a later row
// begins. None when the whole table must be written again.
std::optional<TableCut> KeptBlocks(std::span<const std::uint8_t> sheet, const SheetLayout& layout,
                                   std::size_t firstNewRow);

// Throws FormatError when the table is not laid out so that it can be
// carried over: cell records outside one run of them, a row's ROW record
// twice, no DIMENSIONS before the table. Where the sheet's INDEX and
// DBCELL records check out, only the first row block and the last ones
// are walked; `basePosition` is the stream position the INDEX's pointers
// count from. Otherwise, every record is.
SheetLayout ScanSheet(std::span<const std::uint8_t> sheet, std::size_t basePosition);
// Every record walked, whatever INDEX says.
SheetLayout ScanWholeSheet(std::span<const std::uint8_t> sheet);

}  // namespace xls
