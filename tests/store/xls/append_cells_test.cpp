// The cell records an append writes for its new rows: the format each new
// cell takes from its place (a formatted blank already there, its row's
// format, its column's, the default) or from the caller, the blanks that
// stay, neighbouring blanks sharing one MULBLANK, and each number in the
// record that holds it exactly (RK where its float or integer form is the
// number itself, NUMBER otherwise).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/xls/records.h"
#include "store/xls/sheet_layout.h"
#include "store/xls/sheet_records.h"
#include "store/xls/sst.h"
#include "store/xls/worksheet.h"

namespace {

using xls::CellValue;
using Bytes = std::vector<std::uint8_t>;

// Formats of the sheet below; kUnusable is an XF record that is no cell
// format.
constexpr std::uint16_t kColumnXf = 21, kRowXf = 22, kBlankXf = 23, kRunXf1 = 24, kRunXf2 = 25,
                        kOwnXf = 26, kUnusable = 30;

xls::XfTable Formats() {
  xls::XfTable xfs;
  xfs.isCellXf.assign(32, false);
  for (std::uint16_t xf : {xls::kDefaultCellXf, kColumnXf, kRowXf, kBlankXf, kRunXf1, kRunXf2, kOwnXf}) {
    xfs.isCellXf[xf] = true;
  }
  return xfs;
}

void Cell(xls::RecordWriter& w, std::uint16_t type, std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  w.Begin(type).U16s({row, col, xf});
}

// A sheet whose header row 0 holds numbers; columns 2 and 3 formatted by a
// COLINFO; row 1, the first new one, formatted by its ROW record and
// holding a formatted blank at column 1 and a MULBLANK over columns 4 and
// 5; row 2 holding a blank of a format that is no cell format at column 3
// and formatted blanks at columns 8 and 10.
Bytes Sheet() {
  Bytes sheet;
  xls::RecordWriter w(sheet);
  w.Begin(xls::rec::kBof).U16s({0x0600, 0x0010, 0, 0, 0, 0, 0, 0}).Commit();
  w.Begin(xls::rec::kColInfo).U16s({2, 3, 0x0900, kColumnXf, 0, 0}).Commit();
  w.Begin(xls::rec::kDimensions).U32(0).U32(3).U16(0).U16(11).U16(0).Commit();
  w.Begin(xls::rec::kRow).U16s({0, 0, 2, 0x00FF, 0, 0, 0x0100, xls::kDefaultCellXf}).Commit();
  w.Begin(xls::rec::kRow).U16s({1, 1, 6, 0x00FF, 0, 0, 0x0180, kRowXf}).Commit();
  w.Begin(xls::rec::kRow).U16s({2, 3, 11, 0x00FF, 0, 0, 0x0100, xls::kDefaultCellXf}).Commit();
  Cell(w, xls::rec::kNumber, 0, 0, xls::kDefaultCellXf);
  w.F64(1).Commit();
  Cell(w, xls::rec::kNumber, 0, 1, xls::kDefaultCellXf);
  w.F64(2).Commit();
  Cell(w, xls::rec::kBlank, 1, 1, kBlankXf);
  w.Commit();
  w.Begin(xls::rec::kMulBlank).U16s({1, 4, kRunXf1, kRunXf2, 5}).Commit();
  Cell(w, xls::rec::kBlank, 2, 3, kUnusable);
  w.Commit();
  Cell(w, xls::rec::kBlank, 2, 8, kBlankXf);
  w.Commit();
  Cell(w, xls::rec::kBlank, 2, 10, kRunXf1);
  w.Commit();
  w.Begin(xls::rec::kEof).Commit();
  return sheet;
}

struct WrittenCell {
  std::uint16_t type = 0;
  std::uint16_t xf = 0;
};

// The cells of the appended sheet by row and column; a MULBLANK's cells
// each under its column, with its type.
std::map<std::pair<int, int>, WrittenCell> CellsOf(const xls::AppendedSheet& appended) {
  Bytes joined;
  for (auto part : appended.parts) joined.insert(joined.end(), part.begin(), part.end());
  std::map<std::pair<int, int>, WrittenCell> cells;
  xls::RecordCursor cursor(joined);
  while (!cursor.AtEnd()) {
    const xls::RecordView r = cursor.Next();
    if (xls::PlacementOf(r.type) != xls::Placement::Cell) continue;
    const int row = xls::GetU16(r.data, 0), col = xls::GetU16(r.data, 2);
    if (r.type == xls::rec::kMulBlank) {
      for (std::size_t k = 0; 4 + 2 * k + 2 < r.data.size(); ++k) {
        cells[{row, col + static_cast<int>(k)}] = {r.type, xls::GetU16(r.data, 4 + 2 * k)};
      }
    } else {
      cells[{row, col}] = {r.type, xls::GetU16(r.data, 4)};
    }
  }
  return cells;
}

TEST(AppendCells, EachNewCellTakesTheFormatItsPlaceOrItsCallerGives) {
  const Bytes sheet = Sheet();
  xls::SharedStrings sst;
  const CellValue n = CellValue::Number(1.5);
  const CellValue none;
  // Row 1: values at 0-3, none at 4 and 5 (the MULBLANK), a value at 6.
  // Row 2: values at 0-7, own formats at 6 and 7, none at 8 (its blank).
  const std::vector<xls::Row> rows = {{n, n, n, n, none, none, n}, {n, n, n, n, n, n, n, CellValue::Text("x"), none}};
  const xls::CellFormats own = {{}, {0, 0, 0, 0, 0, 0, kOwnXf, kUnusable}};
  const auto cells =
      CellsOf(xls::AppendToSheet(sheet, xls::ScanWholeSheet(sheet), rows, Formats(), sst, "data", own));

  struct Expected {
    const char* what;
    int row, col;
    std::uint16_t type, xf;
  };
  const Expected kExpected[] = {
      {"a value in a formatted row takes the row's format", 1, 0, xls::rec::kRk, kRowXf},
      {"a value on a formatted blank takes the blank's format before its row's", 1, 1, xls::rec::kRk, kBlankXf},
      {"a formatted row's format comes before its column's", 1, 2, xls::rec::kRk, kRowXf},
      {"blanks where no value comes stay, neighbours in one MULBLANK", 1, 4, xls::rec::kMulBlank, kRunXf1},
      {"the MULBLANK keeps each blank's own format", 1, 5, xls::rec::kMulBlank, kRunXf2},
      {"a value in a plain row and column takes the default format", 2, 0, xls::rec::kRk, xls::kDefaultCellXf},
      {"a value in a plain row under a formatted column takes the column's", 2, 2, xls::rec::kRk, kColumnXf},
      {"a blank of no cell format lends none: the column's is taken", 2, 3, xls::rec::kRk, kColumnXf},
      {"a usable format the caller gives comes first", 2, 6, xls::rec::kRk, kOwnXf},
      {"a format the caller gives that is no cell format gives way to the place's", 2, 7, xls::rec::kLabelSst,
       xls::kDefaultCellXf},
      {"a lone formatted blank stays a BLANK", 2, 8, xls::rec::kBlank, kBlankXf},
      {"blanks apart share no MULBLANK", 2, 10, xls::rec::kBlank, kRunXf1},
  };
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.what);
    const auto found = cells.find({e.row, e.col});
    ASSERT_NE(found, cells.end());
    EXPECT_EQ(found->second.type, e.type);
    EXPECT_EQ(found->second.xf, e.xf);
  }
}

// The rule an RK holds a number by, written as plainly as it reads: the
// float form when the double's 34 low bits are zero, else the integer form
// for a whole number of 30 bits with its sign.
std::optional<std::uint32_t> RkByTheRule(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if ((bits & ((std::uint64_t{1} << 34) - 1)) == 0) return static_cast<std::uint32_t>(bits >> 32);
  if (v >= -536870912.0 && v <= 536870911.0 && v == std::trunc(v)) {
    return (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x02u;
  }
  return std::nullopt;
}

TEST(AppendCells, ANumberIsHeldAsAnRkExactlyWhenTheRuleAllows) {
  struct Case {
    const char* what;
    double value;
  };
  const Case kCases[] = {
      {"zero", 0.0},
      {"negative zero", -0.0},
      {"a small whole number", 7},
      {"a negative whole number", -42},
      {"the largest whole number of 30 bits", 536870911.0},
      {"the smallest whole number of 30 bits", -536870912.0},
      {"one past the largest", 536870912.0 + 1},
      {"one below the smallest", -536870913.0},
      {"a whole number of 30 bits plus a half", 536870910.5},
      {"a fraction just above a whole number", std::nextafter(12.0, 13.0)},
      {"a fraction just below a whole number", std::nextafter(12.0, 11.0)},
      {"a number of the grid's six decimals", 52.898400},
      {"a number whose float form is exact", 1.5},
      {"a tenth, held only by NUMBER", 0.1},
      {"a large whole number beyond 30 bits", 1e12},
      {"the largest double", std::numeric_limits<double>::max()},
      {"the smallest subnormal", std::numeric_limits<double>::denorm_min()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(xls::EncodeRk(c.value), RkByTheRule(c.value));
    if (const auto rk = xls::EncodeRk(c.value)) {
      EXPECT_EQ(xls::DecodeRk(*rk), c.value);
    }
  }
  // Whole numbers and fractions around and inside the integer form's
  // range, and numbers of every size.
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> inRange(-6e8, 6e8);
  std::uniform_int_distribution<std::int64_t> whole(-600000000, 600000000);
  std::uniform_int_distribution<std::uint64_t> anyBits;
  for (int i = 0; i < 200000; ++i) {
    double bitsValue;
    const std::uint64_t bits = anyBits(random);
    std::memcpy(&bitsValue, &bits, sizeof bitsValue);
    for (const double v : {inRange(random), static_cast<double>(whole(random)), std::round(inRange(random) * 8) / 8,
                           bitsValue}) {
      if (!std::isfinite(v)) continue;
      ASSERT_EQ(xls::EncodeRk(v), RkByTheRule(v)) << v;
    }
  }
}

}  // namespace
