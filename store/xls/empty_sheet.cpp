// The empty worksheet a new table starts from.
#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "store/xls/sheet_records.h"
#include "store/xls/text.h"
#include "store/xls/worksheet.h"

namespace xls {

// Widths in characters of the default font, whose digits are its narrowest
// glyphs: a CJK character takes two. A byte that starts no character
// counts one.
std::size_t ShownWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII, nearly every byte of a table, is one character each.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++width;
      ++i;
      continue;
    }
    const base::Utf8Character c = base::DecodeUtf8(utf8, i);
    width += (c.length != 0 && c.codePoint >= 0x2E80) ? 2 : 1;
    i += c.length == 0 ? 1 : c.length;
  }
  return width;
}

namespace {

// A number in that format: the code itself, with room for a sign and, in
// fixed notation, three more digits before the point. General numbers
// get the width Excel gives them.
std::size_t NumberWidth(std::u16string_view format) {
  constexpr std::size_t kGeneralWidth = 10;
  if (format.empty()) return kGeneralWidth;
  const bool scientific = format.find(u'E') != std::u16string_view::npos;
  return format.size() + (scientific ? 1 : 4);
}

// COLINFO counts widths in 1/256 of a character.
std::uint16_t ColumnWidth(const NewColumn& column, std::optional<std::size_t> textWidth) {
  return static_cast<std::uint16_t>(
      ColumnCharacters(Utf16ToUtf8(column.header), column.numberFormat, textWidth) * 256);
}

// WSBOOL: automatic page breaks shown, outline symbols, rows and columns
// summarised below and right; fitting to pages when printed as a table.
std::uint16_t SheetOptions(const SheetLook& look) {
  constexpr std::uint16_t kFitToPage = 0x0100;
  return static_cast<std::uint16_t>(0x04C1 | (look.printedAsTable ? kFitToPage : 0));
}

// SETUP for a table: A4 landscape, one page wide and as many pages long as
// it takes, half-inch header and footer margins, one copy.
void PageSetup(RecordWriter& w) {
  constexpr std::uint16_t kA4 = 9;
  constexpr std::uint16_t kLandscape = 0x0000;  // fPortrait clear, the fields valid
  constexpr std::uint16_t kDpi = 600;
  w.Begin(rec::kSetup).U16s({kA4, 100, 1, 1, 0, kLandscape, kDpi, kDpi}).F64(0.5).F64(0.5).U16(1);
  w.Commit();
}

// WINDOW2: gridlines, headers, zeros, outline symbols; the first sheet is
// the selected one; a frozen header freezes without a split line.
std::uint16_t WindowOptions(bool selected, const SheetLook& look) {
  constexpr std::uint16_t kFrozen = 0x0008 | 0x0100;
  return static_cast<std::uint16_t>((selected ? 0x06B6 : 0x00B6) | (look.frozenHeader ? kFrozen : 0));
}

}  // namespace

// A little margin keeps the widest text off the cell border.
std::size_t ColumnCharacters(std::string_view headerUtf8, std::u16string_view numberFormat,
                             std::optional<std::size_t> textWidth) {
  constexpr std::size_t kMargin = 2;
  constexpr std::size_t kWidest = 255;
  const std::size_t shown = textWidth ? *textWidth : std::max(ShownWidth(headerUtf8), NumberWidth(numberFormat));
  return std::min(shown + kMargin, kWidest);
}

std::vector<std::uint8_t> EmptyWorksheet(bool selected, std::span<const NewColumn> columns,
                                         const SheetLook& look) {
  std::vector<std::uint8_t> out;
  RecordWriter w(out);
  w.Begin(rec::kBof).U16s({kBiff8, kWorksheetType, 0x0DBB, 0x07CC, 0, 0, 6, 0}).Commit();
  w.Begin(rec::kIndex).Zeros(kIndexFixedSize).Commit();
  w.Begin(rec::kCalcMode).U16(1).Commit();  // automatic
  w.Begin(rec::kCalcCount).U16(100).Commit();
  w.Begin(rec::kRefMode).U16(1).Commit();    // A1
  w.Begin(rec::kIteration).U16(0).Commit();  // off
  w.Begin(rec::kDelta).F64(0.001).Commit();
  w.Begin(rec::kSaveRecalc).U16(1).Commit();
  w.Begin(rec::kPrintHeaders).U16(0).Commit();
  w.Begin(rec::kPrintGridlines).U16(0).Commit();
  w.Begin(rec::kGridSet).U16(1).Commit();
  w.Begin(rec::kGuts).U16s({0, 0, 0, 0}).Commit();
  w.Begin(rec::kDefaultRowHeight).U16s({0, 0x00FF}).Commit();
  w.Begin(rec::kWsBool).U16(SheetOptions(look)).Commit();
  w.Begin(rec::kHCenter).U16(0).Commit();
  w.Begin(rec::kVCenter).U16(0).Commit();
  if (look.printedAsTable) PageSetup(w);
  w.Begin(rec::kDefColWidth).U16(8).Commit();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto col = static_cast<std::uint16_t>(c);
    const std::optional<std::size_t> textWidth =
        c < look.widths.size() ? std::optional(look.widths[c]) : std::nullopt;
    w.Begin(rec::kColInfo).U16(col).U16(col).U16(ColumnWidth(columns[c], textWidth)).U16(columns[c].xf);
    w.U16(0).U16(0).Commit();  // shown, no outline
  }
  w.Begin(rec::kDimensions).U16s({0, 0, 0, 0, 0, 0, 0}).Commit();
  w.Begin(rec::kWindow2).U16s({WindowOptions(selected, look), 0, 0, 0x40, 0, 0, 0, 0, 0}).Commit();
  // One row and one column frozen; the active pane is the lower right.
  if (look.frozenHeader) w.Begin(rec::kPane).U16s({1, 1, 1, 1, 0}).Commit();
  w.Begin(rec::kEof).Commit();
  return out;
}

}  // namespace xls
