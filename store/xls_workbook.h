// An Excel 97-2003 workbook (BIFF8 records in an OLE2 compound file), held
// in memory so that rows can be appended while everything else in the file
// - other sheets, formulas, formats, other streams - is carried over as it
// was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/uncleared_bytes.h"
#include "store/xls/cell.h"

namespace xls {

class TableSheet;

class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;

  // A workbook with no sheets yet; it becomes writable once a sheet exists.
  static Workbook New();
  // Reads a whole .xls file's bytes. Throws FormatError.
  static Workbook Parse(std::span<const std::uint8_t> fileBytes);
  // The same, keeping the bytes: the sheets are read where they lie in
  // them, not copied.
  static Workbook Parse(UnclearedBytes&& fileBytes);
  // The names of the sheets of the workbook file open as `fd`, read from
  // its globals and nothing else: far cheaper than Parse on a large file.
  // Nothing when that is not enough to tell; Parse then gives the sheets or
  // the fault (a fault behind the globals shows only in Parse).
  static std::optional<std::vector<std::string>> SheetNamesOfFile(int fd);
  // The same names, with the globals they were read from, which a Parse of
  // the same file's bytes then takes rather than reading them again.
  class FileHead {
   public:
    FileHead(FileHead&&) noexcept;
    FileHead& operator=(FileHead&&) noexcept;
    ~FileHead();
    const std::vector<std::string>& SheetNames() const;

    struct Impl;  // the codec's own
    explicit FileHead(std::unique_ptr<Impl> impl);

   private:
    friend class Workbook;
    std::unique_ptr<Impl> impl_;
  };
  static std::optional<FileHead> ReadHeadOfFile(int fd);
  // Parse, taking the globals from the head where the bytes begin with
  // the ones it was read from; what it gives or throws is what Parse does.
  static Workbook Parse(UnclearedBytes&& fileBytes, FileHead&& head);
  // Sheet names compare case-insensitively, as the spreadsheet programs do.
  static bool SameSheetName(std::string_view a, std::string_view b);
  // The whole compound file. Throws FormatError when there is no sheet.
  std::vector<std::uint8_t> Serialize() const;
  // The same, written into the open, empty file `fd` as it is laid out,
  // without holding it whole. Returns 0 or the error number of a failed
  // write; throws FormatError as Serialize does.
  int WriteTo(int fd) const;

  // Sheet names compare case-insensitively, as the spreadsheet programs do.
  bool HasSheet(std::string_view name) const;
  std::vector<std::string> SheetNames() const;
  // Adds a sheet at the end holding one row, the header. Each column is
  // made wide enough to show its header, and its cells show numbers in
  // the Excel number format code given for it ("0.000000"; General when
  // no code or an empty one is given).
  void AddSheet(std::string_view name, const Row& header,
                const std::vector<std::string>& numberFormats = {}, const SheetLook& look = {});
  // All rows of a sheet from its first row; empty cells inside a row are
  // Empty, rows past the last cell are not listed.
  std::vector<Row> ReadSheet(std::string_view name) const;
  // Rows first ... first + count - 1 of a sheet, as ReadSheet lists them:
  // fewer when the sheet's cells end sooner.
  std::vector<Row> ReadRows(std::string_view name, std::size_t first, std::size_t count) const;
  // The cells of one column, a row each from the first row, as ReadSheet
  // gives them: what reading one column of a long sheet costs.
  std::vector<CellValue> ReadColumn(std::string_view name, std::size_t column) const;
  // Number of rows in use (index of the last used row + 1); 0 when empty.
  std::size_t UsedRowCount(std::string_view name) const;
  // What a reader of a table needs, from one walk over the sheet that an
  // append then uses again: the rows in use, the first row (the header) and
  // the last row in use, as ReadSheet lists them. Throws FormatError, also
  // for a sheet whose table could not take rows.
  struct TableEdges {
    std::size_t usedRows = 0;
    Row first;
    Row last;
  };
  TableEdges Edges(std::string_view name) const;
  // Appends rows directly below the last used row. Throws FormatError past
  // kMaxRows, leaving the workbook unchanged.
  void AppendRows(std::string_view name, const std::vector<Row>& rows);
  // The same, with a number format code per row and cell that the cell's
  // number shows in instead of its column's (none or an empty code: the
  // column's).
  void AppendRows(std::string_view name, const std::vector<Row>& rows,
                  const std::vector<std::vector<std::string>>& numberFormats);

  // A new sheet at the end, the same as AddSheet and then AppendRows with
  // every row would make it, but from rows given one at a time and
  // encoded as they come, so that only the sheet's bytes are held, never
  // its rows. The look's widths are given at the end, since only the rows
  // tell them. The workbook changes only at End; each call throws
  // FormatError where AddSheet or AppendRows would, and after a refused
  // row every call does.
  class TableWriter {
   public:
    ~TableWriter();
    TableWriter(TableWriter&&) noexcept;
    TableWriter& operator=(TableWriter&&) noexcept;
    // A row and, per cell, the number format code its number shows in
    // instead of its column's (none or an empty code: the column's).
    void AddRow(const Row& row, const std::vector<std::string>& numberFormats = {});
    void End(std::vector<std::size_t> widths);

   private:
    friend class Workbook;
    TableWriter(Workbook& book, std::unique_ptr<TableSheet> sheet);
    Workbook* book_;
    std::unique_ptr<TableSheet> sheet_;
  };
  TableWriter BeginTable(std::string_view name, const Row& header, const std::vector<std::string>& numberFormats,
                         const SheetLook& look);

 private:
  struct Impl;
  struct Layout;
  static Workbook Parse(UnclearedBytes&& fileBytes, FileHead::Impl* head);
  Layout Lay() const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xls
