// What a sheet holds, as the codec and the store above it see it: cells
// that are empty, a text or a finite number, rows of them, and the fault
// of a file the codec cannot read or carry over.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

// The file is not a workbook this code can read, or holds something it
// cannot carry over safely. The message says what, in plain Chinese.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class CellKind { Empty, Text, Number };

struct CellValue {
  CellKind kind = CellKind::Empty;
  std::string text;   // UTF-8, for Text
  double number = 0;  // for Number (finite)

  static CellValue Text(std::string utf8) { return {CellKind::Text, std::move(utf8), 0}; }
  static CellValue Number(double v) { return {CellKind::Number, {}, v}; }
  bool operator==(const CellValue&) const = default;
};

using Row = std::vector<CellValue>;

// How a new sheet shows on screen and prints, beyond its cells. The
// default is a plain sheet whose columns fit their headers.
struct SheetLook {
  // Per column, the characters its widest text takes (a CJK character
  // counts two); a column not listed fits its header and number format.
  std::vector<std::size_t> widths;
  // The header row and the first column stay in view while scrolling.
  bool frozenHeader = false;
  // Printed landscape on A4, one page wide, the header row on every page.
  bool printedAsTable = false;
};

// How many characters of the default font a UTF-8 text takes, as the
// widths of a look count them: a CJK character two, any other one.
std::size_t ShownWidth(std::string_view utf8);

// How many characters wide a new table's column is made: its widest text
// when the rows gave one, else its header or a number in its format, with
// a margin.
std::size_t ColumnCharacters(std::string_view headerUtf8, std::u16string_view numberFormat,
                             std::optional<std::size_t> textWidth);

// BIFF8 holds at most this many rows in a sheet.
inline constexpr std::size_t kMaxRows = 65536;
// A text cell holds at most this many UTF-16 units.
inline constexpr std::size_t kMaxTextLength = 32767;

}  // namespace xls
