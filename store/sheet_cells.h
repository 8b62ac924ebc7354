// The cells of a sheet of a newer workbook (.xlsx or .ods) as its readers
// give them, row by row, and what both kinds share: the limits that keep a
// hostile sheet small, merged cells, and days counted as dates.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace sheets {

enum class CellKind {
  Empty,
  Text,
  Number,
  Boolean,
  DateTime,    // a date, a date and time, or a time of day alone
  Uncomputed,  // a formula the file keeps no value of
};

struct Cell {
  CellKind kind = CellKind::Empty;
  std::string text;  // Text
  double number = 0;  // Number; Boolean: 1 or 0
  std::chrono::sys_seconds dateTime{};  // DateTime
  bool timeOnly = false;                // DateTime: only dateTime's time of day counts

  static Cell Of(CellKind kind) { return {kind, {}, 0, {}, false}; }
  static Cell Text(std::string utf8) { return {CellKind::Text, std::move(utf8), 0, {}, false}; }
  static Cell Number(double value) { return {CellKind::Number, {}, value, {}, false}; }
  static Cell Boolean(bool value) { return {CellKind::Boolean, {}, value ? 1.0 : 0.0, {}, false}; }
  static Cell DateTime(std::chrono::sys_seconds when, bool timeOnly = false) {
    return {CellKind::DateTime, {}, 0, when, timeOnly};
  }
  bool operator==(const Cell&) const = default;
};

using Row = std::vector<Cell>;

// Told each row that holds a cell, in order, with its number counted from
// 1; the cells after the last one that holds something are left out.
using RowSink = std::function<void(std::size_t rowNumber, const Row& cells)>;

// What a sheet may make at most, so that a small file cannot make a huge
// table: the cells handed on (repeated and merged cells each count), the
// shared strings.
struct SheetLimits {
  std::uint64_t cells = std::uint64_t{1} << 25;  // 33.5 million: 1,000,000 samples of 33 columns
  std::size_t sharedStrings = 2'000'000;
  std::size_t sharedStringBytes = std::size_t{128} << 20;
  std::size_t merges = 100'000;
  std::size_t rows = 1'048'576;
  std::size_t columns = 16'384;
};

// A cell's column and row from a reference "AB12", both counted from 0;
// nothing for a text that is no reference within the limits.
struct CellPlace {
  std::size_t row = 0;
  std::size_t column = 0;
};
std::optional<CellPlace> ParseCellReference(std::string_view reference, const SheetLimits& limits);

// A spreadsheet's count of days as a date and time, to the nearest second:
// the 1900 date system takes 1900 for a leap year, so its day 60 is no date
// and its days before it start a day later; the 1904 system counts from
// 1904-01-01. Nothing for a count before the first day or after 9999.
std::optional<std::chrono::sys_seconds> SerialDateTime(double days, bool from1904);

// A date "2026-03-05" or date and time "2026-03-05T14:30:00[.5][Z]" as
// .ods and .xlsx keep them, to the second; nothing for other text.
std::optional<std::chrono::sys_seconds> ParseIsoDateTime(std::string_view text);

// Every cell a sheet hands on, counted against the limit.
class CellBudget {
 public:
  explicit CellBudget(std::uint64_t cells) : left_(cells) {}
  // Throws SheetError when the cells would pass the limit.
  void Spend(std::uint64_t cells);

 private:
  std::uint64_t left_;
};

// Merged cells: the first cell of each range gives its value to every cell
// of the range, in every row and column it spans.
class Merges {
 public:
  struct Range {
    std::size_t top, bottom, left, right;  // from 0, inclusive
  };
  explicit Merges(const SheetLimits& limits) : limits_(limits) {}
  // Throws SheetError past the limit.
  void Add(const Range& range);
  // Fills the row's cells that lie in a range from its first cell, kept
  // when the range's first row passes. Rows come in order.
  void Fill(std::size_t row, Row& cells, CellBudget& budget);
  // Whether a range is yet to be reached or passed.
  bool Waiting() const { return next_ < waiting_.size() || !active_.empty(); }

 private:
  struct Held {
    Range range;
    Cell value;
  };
  const SheetLimits& limits_;
  std::vector<Held> waiting_;  // ranges not reached yet, by first row
  bool sorted_ = true;
  std::size_t next_ = 0;       // in waiting_
  std::vector<Held> active_;
};

// The row with its cells from the last one that holds something dropped,
// handed on after its merged cells are filled.
void HandOn(std::size_t row, Row& cells, Merges& merges, CellBudget& budget, const RowSink& sink);

}  // namespace sheets
