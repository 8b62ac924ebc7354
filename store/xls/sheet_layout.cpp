#include "store/xls/sheet_layout.h"

namespace xls {

namespace {

const char* const kUnsafeTable = "工作簿中含有无法安全保留的内容：工作表的单元格记录排列异常";

void ReadLayoutRecord(const RecordView& r, SheetLayout& layout) {
  ByteReader in(r.data);
  switch (r.type) {
    case rec::kIndex:
      if (!layout.hasIndex) layout.indexAt = r.offset;
      layout.hasIndex = true;
      break;
    case rec::kDimensions:
      layout.dimensionsAt = r.offset;
      layout.hasDimensions = true;
      break;
    case rec::kDefColWidth:
      layout.defColWidthAt = r.offset;
      break;
    case rec::kDefaultRowHeight:
      in.Skip(2);
      layout.defaultRowHeight = in.U16();
      break;
    case rec::kColInfo: {
      ColumnFormat c;
      c.first = in.U16();
      c.last = in.U16();
      in.Skip(2);
      c.xf = in.U16();
      layout.columns.push_back(c);
      break;
    }
    default:
      break;
  }
}

}  // namespace

SheetLayout ScanSheet(std::span<const std::uint8_t> sheet) {
  SheetLayout layout;
  // Room for every row a sheet can have, so that rows never move as the
  // table grows; only the rows in use are touched.
  layout.rows.reserve(kMaxRows);
  TopLevelRecords records(sheet);
  enum { Before, Inside, After } state = Before;
  // Row of the last cell, for attached records, or -1.
  int current = -1;
  TableRow* currentRow = nullptr;  // rows never move: room for all is reserved
  RecordView r;
  while (records.Next(r)) {
    Placement placement = PlacementOf(r.type);
    if (placement == Placement::Other || (placement == Placement::Attached && current < 0)) {
      if (state == Inside) {
        state = After;
        layout.tableEnd = r.offset;
      }
      current = -1;
      if (placement == Placement::Attached && r.type != rec::kContinue)
        throw FormatError(kUnsafeTable);
      ReadLayoutRecord(r, layout);
      continue;
    }
    if (state == After) throw FormatError(kUnsafeTable);
    if (state == Before) {
      // The table is rebuilt after DIMENSIONS; it must already lie there.
      if (!layout.hasDimensions) throw FormatError(kUnsafeTable);
      state = Inside;
      layout.tableBegin = r.offset;
    }
    if (placement == Placement::RowHead) {
      if (r.data.size() != kRowRecordSize - 4) throw FormatError(kUnsafeTable);
      TableRow& row = layout.Row(GetU16(r.data, 0));
      if (row.hasRowRecord) throw FormatError(kUnsafeTable);
      auto whole = WholeRecord(sheet, r);
      std::copy(whole.begin(), whole.end(), row.rowRecord.begin());
      row.hasRowRecord = true;
      row.rowRecordAt = r.offset;
      current = -1;
    } else if (placement == Placement::Cell) {
      const CellSpan span = DescribeCell(r);
      if (span.row != current) {
        current = span.row;
        currentRow = &layout.Row(span.row);
      }
      currentRow->Cover(span.firstCol, span.lastCol);
      layout.Store(span.row, WholeRecord(sheet, r));
      if (span.hasValue) layout.usedRows = std::max<std::size_t>(layout.usedRows, span.row + 1u);
    } else if (placement == Placement::Attached) {
      layout.Store(static_cast<std::uint16_t>(current), WholeRecord(sheet, r));
    } else {
      current = -1;
      layout.dbCells.push_back(r.offset);
    }
  }
  // The sheet was cut from the stream where the next one begins: nothing
  // may lie between its EOF and that.
  if (records.Eof().End() != sheet.size()) throw FormatError(kUnreferenced);
  if (state == Inside) layout.tableEnd = records.Eof().offset;
  layout.IndexPieces();
  if (!layout.hasDimensions) throw FormatError(kUnsafeTable);
  if (state == Before) {
    RecordCursor at(sheet, layout.dimensionsAt);
    layout.tableBegin = layout.tableEnd = at.Next().End();
  }
  return layout;
}

}  // namespace xls
