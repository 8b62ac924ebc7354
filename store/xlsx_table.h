// An Excel 2007+ workbook (.xlsx) of tables, written row by row as the
// rows come: the results of a batch too long for an .xls sheet. Its cells
// and look are those of an .xls table (store/xls/cell.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/xls/cell.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace xlsx {

// A sheet's rows, the header's included.
inline constexpr std::size_t kMaxRows = 1048576;

// The workbook could not be made; the message says why, in plain Chinese.
class WriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// libxlsxwriter keeps only the row being written (its constant-memory
// mode) and puts the rest in a private temporary directory, removed with
// the book. Each call throws WriteFailure; a book that failed is not
// written.
class TableBook {
 public:
  // The header row, each column's number format code ("0.0000"; General
  // when empty or not given) and how the sheet shows and prints. The look's
  // widths are given at End.
  TableBook(std::string_view sheetName, const xls::Row& header, const std::vector<std::string>& numberFormats,
            const xls::SheetLook& look);
  ~TableBook();
  TableBook(const TableBook&) = delete;
  TableBook& operator=(const TableBook&) = delete;

  // A row and, per cell, the number format its number shows in instead of
  // its column's (none or an empty code: the column's).
  void AddRow(const xls::Row& row, const std::vector<std::string>& numberFormats = {});
  // Each column as wide as its widest text, in the characters ShownWidth
  // counts; a column not listed fits its header and number format.
  void End(const std::vector<std::size_t>& widths);
  // Another sheet behind the last, after its End: the rows that follow go
  // into it, as into the first.
  void NextTable(std::string_view sheetName, const xls::Row& header, const std::vector<std::string>& numberFormats,
                 const xls::SheetLook& look);
  // The whole file into the open, empty file `fd`: 0, or the error number
  // of a failed write. Once only.
  int WriteTo(int fd);

 private:
  void Release();
  lxw_format* FormatOf(std::string_view code);
  void Check(int error, std::string_view what) const;

  std::filesystem::path directory_;  // private, for the library's temporaries and the file
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  std::vector<std::string> header_;
  std::vector<std::string> columnFormats_;
  std::map<std::string, lxw_format*, std::less<>> formats_;  // owned by the book
  std::size_t nextRow_ = 0;
};

}  // namespace xlsx
