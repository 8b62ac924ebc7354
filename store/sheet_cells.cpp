// The cells of a sheet of a newer workbook.
#include "store/sheet_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "store/zip_archive.h"

namespace sheets {
namespace {

using namespace std::chrono;

std::optional<unsigned> DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<CellPlace> ParseCellReference(std::string_view reference, const SheetLimits& limits) {
  std::size_t at = 0;
  std::size_t column = 0;
  for (; at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z'; ++at) {
    column = column * 26 + static_cast<std::size_t>(reference[at] - 'A' + 1);
    if (column > limits.columns) return std::nullopt;
  }
  std::size_t row = 0;
  const auto [end, error] = std::from_chars(reference.data() + at, reference.data() + reference.size(), row);
  if (at == 0 || error != std::errc() || end != reference.data() + reference.size() || row == 0 ||
      row > limits.rows) {
    return std::nullopt;
  }
  return CellPlace{row - 1, column - 1};
}

std::optional<sys_seconds> SerialDateTime(double days, bool from1904) {
  constexpr double kLeapDayThatNeverWas = 60;
  constexpr double kLastDay1900 = 2958465;  // 9999-12-31
  constexpr double kFirstDay1904 = 1462;    // the 1900 system's count of 1904-01-01
  const double counted = from1904 ? days + kFirstDay1904 : days;
  if (!(counted >= 0 && counted < kLastDay1900 + 1)) return std::nullopt;
  if (!from1904 && std::floor(counted) == kLeapDayThatNeverWas) return std::nullopt;
  const sys_days start = !from1904 && counted < kLeapDayThatNeverWas ? sys_days{1899y / December / 31}
                                                                      : sys_days{1899y / December / 30};
  const auto seconds = static_cast<std::int64_t>(std::llround(counted * 86400.0));
  return sys_seconds{start} + std::chrono::seconds{seconds};
}

std::optional<sys_seconds> ParseIsoDateTime(std::string_view text) {
  const auto year = DigitsAt(text, 0, 4);
  const auto month = DigitsAt(text, 5, 2);
  const auto day = DigitsAt(text, 8, 2);
  if (!year || !month || !day || text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const year_month_day date{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month),
                            std::chrono::day(*day)};
  if (!date.ok()) return std::nullopt;
  sys_seconds when{sys_days{date}};
  if (text.size() == 10) return when;
  const auto hour = DigitsAt(text, 11, 2);
  const auto minute = DigitsAt(text, 14, 2);
  const auto second = DigitsAt(text, 17, 2);
  if (text[10] != 'T' || !hour || !minute || !second || text[13] != ':' || text[16] != ':' || *hour > 23 ||
      *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  // A fraction of a second rounds to the nearest second; a zone "Z" is UTC.
  std::string_view rest = text.substr(19);
  if (rest.ends_with('Z')) rest.remove_suffix(1);
  double fraction = 0;
  if (!rest.empty()) {
    if (rest.front() != '.' || rest.size() == 1 ||
        !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    std::from_chars(rest.data(), rest.data() + rest.size(), fraction);
  }
  return when + hours{*hour} + minutes{*minute} + seconds{*second} + seconds{std::lround(fraction)};
}

void CellBudget::Spend(std::uint64_t cells) {
  if (cells > left_) throw SheetError("工作表展开后的单元格太多（重复或合并的单元格也算在内），不是样品表");
  left_ -= cells;
}

void Merges::Add(const Range& range) {
  if (waiting_.size() == limits_.merges) {
    throw SheetError("工作表的合并单元格多于 " + std::to_string(limits_.merges) + " 处，不是样品表");
  }
  if (!waiting_.empty() && range.top < waiting_.back().range.top) sorted_ = false;
  waiting_.push_back({range, {}});
}

void Merges::Fill(std::size_t row, Row& cells, CellBudget& budget) {
  if (!sorted_) {
    std::stable_sort(waiting_.begin() + static_cast<std::ptrdiff_t>(next_), waiting_.end(),
                     [](const Held& a, const Held& b) { return a.range.top < b.range.top; });
    sorted_ = true;
  }
  std::erase_if(active_, [row](const Held& held) { return held.range.bottom < row; });
  // Ranges whose first row was passed by without a row of cells hold nothing.
  for (; next_ < waiting_.size() && waiting_[next_].range.top <= row; ++next_) {
    Held held = std::move(waiting_[next_]);
    if (held.range.bottom < row) continue;
    if (held.range.top == row && held.range.left < cells.size()) held.value = cells[held.range.left];
    active_.push_back(std::move(held));
  }
  for (const Held& held : active_) {
    if (held.value.kind == CellKind::Empty) continue;
    budget.Spend(held.range.right - held.range.left + 1);
    if (cells.size() <= held.range.right) cells.resize(held.range.right + 1);
    for (std::size_t column = held.range.left; column <= held.range.right; ++column) {
      if (row != held.range.top || column != held.range.left) cells[column] = held.value;
    }
  }
}

void HandOn(std::size_t row, Row& cells, Merges& merges, CellBudget& budget, const RowSink& sink) {
  merges.Fill(row, cells, budget);
  while (!cells.empty() && cells.back().kind == CellKind::Empty) cells.pop_back();
  if (!cells.empty()) sink(row + 1, cells);
}

}  // namespace sheets
