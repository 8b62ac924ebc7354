// The workbook globals substream: fonts, formats, sheet list, names and the
// shared strings. Records are kept as read; only SST and EXTSST are rebuilt
// and only the fields that must change are rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/xls/sst.h"
#include "store/xls/worksheet.h"

namespace xls {

struct Record {
  std::uint16_t type = 0;
  std::vector<std::uint8_t> data;
};

struct BoundSheet {
  std::u16string name;
  std::uint8_t type = 0;  // 0 for a worksheet
  std::size_t position = 0;
};

struct Globals {
  std::vector<Record> records;  // all but SST, its CONTINUE records and EXTSST
  std::size_t sstAt = 0;        // SST and EXTSST are written before records[sstAt]
  SharedStrings sst;
  XfTable xfs;
};

// Reads the globals at the start of the Workbook stream; `end` receives the
// position behind their EOF. Throws FormatError.
Globals ParseGlobals(std::span<const std::uint8_t> stream, std::size_t& end);
// The globals of a workbook without sheets.
Globals NewGlobals();

// The cell format that shows numbers with the given Excel number format
// code ("0.000000"), added with its FORMAT record when the workbook has
// none yet; the default cell format for an empty code (General). Throws
// FormatError when the workbook holds as many formats as BIFF8 allows.
std::uint16_t CellFormatFor(Globals& globals, const std::u16string& code);

std::vector<BoundSheet> BoundSheets(const Globals& globals);
void AddBoundSheet(Globals& globals, const std::u16string& name);

struct BuiltGlobals {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> sheetPositionFields;  // per sheet, where its BOF position goes
};
BuiltGlobals BuildGlobals(const Globals& globals);

// Makes the first row of sheet `sheetIndex` print on every page: the
// built-in name Print_Titles, by way of a reference to the workbook's own
// sheet, which is added when the workbook has none. Throws FormatError
// when the workbook's references are full.
void AddPrintTitles(Globals& globals, std::size_t sheetIndex);

// A defined name spelled like the sheet whose range is the sheet's table
// down to its last used row: where its last-row field lies.
struct TableName {
  std::size_t record = 0;
  std::size_t lastRowAt = 0;
};
std::optional<TableName> FindTableName(const Globals& globals, std::size_t sheetIndex,
                                       const std::u16string& sheetName, std::size_t usedRows);

}  // namespace xls
