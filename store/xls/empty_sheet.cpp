// The empty worksheet a new table starts from.
#include "store/xls/sheet_records.h"
#include "store/xls/worksheet.h"

namespace xls {

std::vector<std::uint8_t> EmptyWorksheet(bool selected) {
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
  w.Begin(rec::kDimensions).U16s({0, 0, 0, 0, 0, 0, 0}).Commit();
  // Gridlines, headers, zeros, outline symbols; the first sheet is the
  // selected one.
  const std::uint16_t window = selected ? 0x06B6 : 0x00B6;
  w.Begin(rec::kWindow2).U16s({window, 0, 0, 0x40, 0, 0, 0, 0, 0}).Commit();
  w.Begin(rec::kEof).Commit();
  return out;
}

}  // namespace xls
