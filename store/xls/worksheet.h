// One sheet's substream: from its BOF to its EOF, with any chart substreams
// embedded in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/xls/cell.h"
#include "store/xls/records.h"
#include "store/xls/sheet_layout.h"
#include "store/xls/sst.h"

namespace xls {

// The substream's INDEX record, header and all, with its file pointers
// rewritten for the substream placed at stream position `position`, and
// where it lies in the substream; none when there is no INDEX. Throws
// FormatError when the pointers cannot be read.
struct PlacedIndex {
  std::size_t offset = 0;
  std::vector<std::uint8_t> record;
};
std::optional<PlacedIndex> PlaceIndex(std::span<const std::uint8_t> bytes, std::size_t basePosition,
                                      std::size_t position);

bool IsWorksheet(std::span<const std::uint8_t> bytes);

// Rows first ... first + rowCount - 1, as far as the sheet has cells.
std::vector<Row> ReadCells(std::span<const std::uint8_t> sheet, const SharedStrings& sst,
                           std::size_t first, std::size_t rowCount);
std::size_t CountUsedRows(std::span<const std::uint8_t> sheet);
// The cells of one column, a row each from row 0, as ReadCells gives them.
std::vector<CellValue> ReadColumnCells(std::span<const std::uint8_t> sheet, const SharedStrings& sst,
                                       std::size_t column);
// Row `index` of the table the layout describes, as ReadCells gives it.
Row ReadTableRow(const SheetLayout& layout, std::size_t index, const SharedStrings& sst);

// The cell format of a cell nothing else formats, as Excel numbers them.
inline constexpr std::uint16_t kDefaultCellXf = 15;

// What the workbook's globals tell about formats.
struct XfTable {
  std::vector<bool> isCellXf;  // per XF record
};

// Whether a cell may carry the format: one of the workbook's cell formats.
inline bool IsUsableCellXf(std::uint16_t xf, const XfTable& xfs) {
  return xf < xfs.isCellXf.size() && xfs.isCellXf[xf];
}

// The ROW record of a new row: the default height and cell format, its
// columns to be filled in.
RowRecord DefaultRowRecord(std::uint16_t row, std::uint16_t height);

// The DIMENSIONS record of cells in rows firstRow to lastRow and columns
// firstCol to lastCol; firstRow kMaxRows stands for a sheet of no cells.
void PutDimensions(RecordWriter& w, std::size_t firstRow, std::size_t lastRow, std::size_t firstCol,
                   std::size_t lastCol);

// A sheet after an append: parts laid end to end, spans into the sheet as
// it was and into the records made anew, which `made` holds. Its INDEX,
// part `indexPart`, counts its file pointers from the sheet's start.
struct AppendedSheet {
  std::list<std::vector<std::uint8_t>> made;
  std::vector<std::span<const std::uint8_t>> parts;
  std::size_t indexPart = 0;
  std::size_t usedBefore = 0;  // used rows before the append
};

// The sheet with `rows` appended below its last used row: the blocks of
// the cell table before the block the new rows join are kept as they lie,
// the rest of the table, INDEX and DIMENSIONS are written anew, everything
// else is kept. `layout` is the sheet's, from ScanSheet. Texts are added to
// `sst`. Throws FormatError.
// `cellXfs`, when given, holds per row and column a cell format that a
// value takes instead of its place's (kPlaceXf: its place's).
inline constexpr std::uint16_t kPlaceXf = 0;
using CellFormats = std::vector<std::vector<std::uint16_t>>;
AppendedSheet AppendToSheet(std::span<const std::uint8_t> sheet, SheetLayout layout,
                            const std::vector<Row>& rows, const XfTable& xfs, SharedStrings& sst,
                            std::string_view sheetName, const CellFormats& cellXfs = {});

// The INDEX record `record`, header and all, with its file pointers moved
// on by `shift`.
std::vector<std::uint8_t> ShiftedIndex(std::span<const std::uint8_t> record, std::size_t shift);

// A column of a new sheet: its header text, the number format code its
// numbers show in (empty for General) and the cell format that has it.
struct NewColumn {
  std::u16string header;
  std::u16string numberFormat;
  std::uint16_t xf = kDefaultCellXf;
};

// An empty worksheet with the records a spreadsheet program expects; each
// column wide enough for its header and its numbers, or as the look says,
// and formatted so.
std::vector<std::uint8_t> EmptyWorksheet(bool selected, std::span<const NewColumn> columns,
                                         const SheetLook& look = {});

}  // namespace xls
