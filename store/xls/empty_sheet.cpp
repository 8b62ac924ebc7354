// The empty worksheet a new table starts from.
#include <algorithm>

#include "store/xls/sheet_records.h"
#include "store/xls/worksheet.h"

namespace xls {

namespace {

// Widths in characters of the default font, whose digits are its narrowest
// glyphs: a CJK character takes two.
std::size_t ShownWidth(std::u16string_view text) {
  std::size_t width = 0;
  for (char16_t c : text) width += c >= 0x2E80 ? 2 : 1;
  return width;
}

// A number in that format: the code itself, with room for a sign and, in
// fixed notation, three more digits before the point. General numbers
// get the width Excel gives them.
std::size_t NumberWidth(std::u16string_view format) {
  constexpr std::size_t kGeneralWidth = 10;
  if (format.empty()) return kGeneralWidth;
  const bool scientific = format.find(u'E') != std::u16string_view::npos;
  return format.size() + (scientific ? 1 : 4);
}

// COLINFO counts widths in 1/256 of a character, and a little margin keeps
// the widest text off the cell border.
std::uint16_t ColumnWidth(const NewColumn& column) {
  constexpr std::size_t kMargin = 2;
  const std::size_t chars =
      std::max(ShownWidth(column.header), NumberWidth(column.numberFormat)) + kMargin;
  return static_cast<std::uint16_t>(std::min<std::size_t>(chars, 255) * 256);
}

}  // namespace

std::vector<std::uint8_t> EmptyWorksheet(bool selected, std::span<const NewColumn> columns) {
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
  w.Begin(rec::kWsBool).U16(0x04C1).Commit();
  w.Begin(rec::kHCenter).U16(0).Commit();
  w.Begin(rec::kVCenter).U16(0).Commit();
  w.Begin(rec::kDefColWidth).U16(8).Commit();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto col = static_cast<std::uint16_t>(c);
    w.Begin(rec::kColInfo).U16(col).U16(col).U16(ColumnWidth(columns[c])).U16(columns[c].xf);
    w.U16(0).U16(0).Commit();  // shown, no outline
  }
  w.Begin(rec::kDimensions).U16s({0, 0, 0, 0, 0, 0, 0}).Commit();
  // Gridlines, headers, zeros, outline symbols; the first sheet is the
  // selected one.
  const std::uint16_t window = selected ? 0x06B6 : 0x00B6;
  w.Begin(rec::kWindow2).U16s({window, 0, 0, 0x40, 0, 0, 0, 0, 0}).Commit();
  w.Begin(rec::kEof).Commit();
  return out;
}

}  // namespace xls
