// One sheet's substream: from its BOF to its EOF, with any chart substreams
// embedded in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/xls/records.h"
#include "store/xls/sst.h"
#include "store/xls/cell.h"

namespace xls {

// Length of the substream that starts at `begin` (a BOF) up to its own EOF.
std::size_t SubstreamLength(std::span<const std::uint8_t> stream, std::size_t begin);

// The substream's INDEX record, header and all, with its file pointers
// rewritten for the substream placed at stream position `position`, and
// where it lies in the substream; none when there is no INDEX. Throws
// FormatError when the pointers cannot be read.
struct PlacedIndex {
  std::size_t offset = 0;
  std::vector<std::uint8_t> record;
};
std::optional<PlacedIndex> PlaceIndex(std::span<const std::uint8_t> bytes,
                                      std::size_t basePosition, std::size_t position);

bool IsWorksheet(std::span<const std::uint8_t> bytes);

// Rows first ... first + rowCount - 1, as far as the sheet has cells.
std::vector<Row> ReadCells(std::span<const std::uint8_t> sheet, const SharedStrings& sst,
                           std::size_t first, std::size_t rowCount);
std::size_t CountUsedRows(std::span<const std::uint8_t> sheet);

// The cell format of a cell nothing else formats, as Excel numbers them.
inline constexpr std::uint16_t kDefaultCellXf = 15;

// What the workbook's globals tell about formats.
struct XfTable {
  std::vector<bool> isCellXf;  // per XF record
};

struct AppendedSheet {
  std::vector<std::uint8_t> bytes;
  std::size_t usedBefore = 0;  // used rows before the append
};

// The sheet with `rows` appended below its last used row, the cell table
// (ROW, cells, DBCELL), INDEX and DIMENSIONS rebuilt, everything else kept;
// the result assumes the substream starts at stream position 0. Texts are
// added to `sst`. Throws FormatError.
AppendedSheet AppendToSheet(std::span<const std::uint8_t> sheet, const std::vector<Row>& rows,
                            const XfTable& xfs, SharedStrings& sst, std::string_view sheetName);

// A column of a new sheet: its header text, the number format code its
// numbers show in (empty for General) and the cell format that has it.
struct NewColumn {
  std::u16string header;
  std::u16string numberFormat;
  std::uint16_t xf = kDefaultCellXf;
};

// An empty worksheet with the records a spreadsheet program expects; each
// column wide enough for its header and its numbers, and formatted so.
std::vector<std::uint8_t> EmptyWorksheet(bool selected, std::span<const NewColumn> columns);

}  // namespace xls
