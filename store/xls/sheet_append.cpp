// Appending rows to a sheet: its cell table read, the new rows filled in
// with the formats their place gives them, and the table, INDEX and
// DIMENSIONS written again.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "store/xls/sheet_records.h"
#include "store/xls/text.h"
#include "store/xls/worksheet.h"

namespace xls {

namespace {

constexpr std::size_t kMaxTextLength = 32767;

const char* const kUnsafeTable = "工作簿中含有无法安全保留的内容：工作表的单元格记录排列异常";

// A cell of a row being written: a value, or a formatted blank kept.
struct NewCell {
  std::uint16_t col = 0;
  std::uint16_t xf = kDefaultCellXf;
  enum Kind { Blank, Number, Text } kind = Blank;
  double number = 0;
  std::uint32_t sstIndex = 0;
};

void PutBlanks(RecordWriter& w, std::uint16_t row, std::span<const NewCell> run) {
  w.Begin(run.size() == 1 ? rec::kBlank : rec::kMulBlank).U16(row).U16(run.front().col);
  for (const NewCell& c : run) w.U16(c.xf);
  if (run.size() > 1) w.U16(run.back().col);
  w.Commit();
}

void PutValue(RecordWriter& w, std::uint16_t row, const NewCell& c) {
  const std::optional<std::uint32_t> rk = c.kind == NewCell::Number ? EncodeRk(c.number) : std::nullopt;
  const std::uint16_t type = c.kind == NewCell::Text ? rec::kLabelSst : rk ? rec::kRk : rec::kNumber;
  w.Begin(type).U16(row).U16(c.col).U16(c.xf);
  if (c.kind == NewCell::Text) {
    w.U32(c.sstIndex);
  } else if (rk) {
    w.U32(*rk);
  } else {
    w.F64(c.number);
  }
  w.Commit();
}

// Cells sorted by column; neighbouring blanks share one MULBLANK.
std::vector<std::uint8_t> EncodeCells(std::uint16_t row, const std::vector<NewCell>& cells) {
  std::vector<std::uint8_t> out;
  RecordWriter w(out);
  for (std::size_t i = 0; i < cells.size();) {
    if (cells[i].kind != NewCell::Blank) {
      PutValue(w, row, cells[i++]);
      continue;
    }
    std::size_t end = i + 1;
    while (end < cells.size() && cells[end].kind == NewCell::Blank &&
           cells[end].col == cells[end - 1].col + 1) {
      ++end;
    }
    PutBlanks(w, row, std::span(cells).subspan(i, end - i));
    i = end;
  }
  return out;
}

// ---- the cell table of an existing sheet ----

using RowRecord = std::array<std::uint8_t, kRowRecordSize>;

// Neighbouring cell records of one row, as they lie in the sheet.
struct StoredCells {
  std::uint16_t row = 0;
  std::span<const std::uint8_t> bytes;
};

// A sheet has tens of thousands of rows: nothing here is allocated per row
// that is only carried over.
struct TableRow {
  RowRecord rowRecord{};
  bool hasRowRecord = false;
  // Its cell records as stored: pieces firstPiece ... firstPiece +
  // pieceCount - 1 of the layout; or, once the row is filled, the records
  // written for it.
  std::size_t firstPiece = 0;
  std::size_t pieceCount = 0;
  std::vector<std::uint8_t> written;
  int firstCol = -1;
  int lastCol = -1;

  bool Empty() const { return !hasRowRecord && pieceCount == 0 && written.empty(); }

  void Cover(int first, int last) {
    firstCol = firstCol < 0 ? first : std::min(firstCol, first);
    lastCol = std::max(lastCol, last);
  }
};

struct ColumnFormat {
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t xf;
};

struct SheetLayout {
  std::size_t tableBegin = 0;  // byte range of ROW, cell and DBCELL records
  std::size_t tableEnd = 0;
  std::size_t indexAt = 0;  // INDEX record, when hasIndex
  bool hasIndex = false;
  std::size_t dimensionsAt = 0;
  bool hasDimensions = false;
  std::uint16_t defaultRowHeight = 0x00FF;
  std::vector<ColumnFormat> columns;
  std::vector<TableRow> rows;  // by row number, up to the last row in the table
  std::vector<StoredCells> pieces;  // by row, each row's in stored order
  std::size_t usedRows = 0;

  TableRow& Row(std::uint16_t index) {
    if (rows.size() <= index) rows.resize(index + 1u);
    return rows[index];
  }
  void Store(std::uint16_t row, std::span<const std::uint8_t> record) {
    if (!pieces.empty() && pieces.back().row == row &&
        pieces.back().bytes.data() + pieces.back().bytes.size() == record.data()) {
      pieces.back().bytes = {pieces.back().bytes.data(), pieces.back().bytes.size() + record.size()};
    } else {
      pieces.push_back({row, record});
    }
  }
  // Once every piece is stored: gives each row its run of pieces.
  void IndexPieces() {
    auto byRow = [](const StoredCells& a, const StoredCells& b) { return a.row < b.row; };
    if (!std::is_sorted(pieces.begin(), pieces.end(), byRow)) {
      std::stable_sort(pieces.begin(), pieces.end(), byRow);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      TableRow& row = rows[pieces[i].row];
      if (row.pieceCount == 0) row.firstPiece = i;
      ++row.pieceCount;
    }
  }
  std::span<const StoredCells> PiecesOf(const TableRow& row) const {
    return std::span(pieces).subspan(row.firstPiece, row.pieceCount);
  }
  void AppendCells(const TableRow& row, std::vector<std::uint8_t>& out) const {
    for (const StoredCells& piece : PiecesOf(row)) {
      out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    }
    out.insert(out.end(), row.written.begin(), row.written.end());
  }
};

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

SheetLayout ReadLayout(std::span<const std::uint8_t> sheet) {
  SheetLayout layout;
  // Room for every row a sheet can have, so that rows never move as the
  // table grows; only the rows in use are touched.
  layout.rows.reserve(kMaxRows);
  TopLevelRecords records(sheet);
  enum { Before, Inside, After } state = Before;
  // Row of the last cell, for attached records, or -1.
  int current = -1;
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
      current = -1;
    } else if (placement == Placement::Cell) {
      CellSpan span = DescribeCell(r);
      current = span.row;
      TableRow& row = layout.Row(span.row);
      row.Cover(span.firstCol, span.lastCol);
      layout.Store(span.row, WholeRecord(sheet, r));
      if (span.hasValue) layout.usedRows = std::max<std::size_t>(layout.usedRows, span.row + 1u);
    } else if (placement == Placement::Attached) {
      layout.Store(static_cast<std::uint16_t>(current), WholeRecord(sheet, r));
    } else {
      current = -1;  // DBCELL: rebuilt
    }
  }
  if (state == Inside) layout.tableEnd = records.Eof().offset;
  layout.IndexPieces();
  if (!layout.hasDimensions) throw FormatError(kUnsafeTable);
  if (state == Before) {
    RecordCursor at(sheet, layout.dimensionsAt);
    layout.tableBegin = layout.tableEnd = at.Next().End();
  }
  return layout;
}

// The formatted blanks of a row that holds no values, by column.
std::map<std::uint16_t, std::uint16_t> BlankFormats(std::span<const StoredCells> pieces) {
  std::map<std::uint16_t, std::uint16_t> formats;
  for (const StoredCells& piece : pieces) {
    RecordCursor cursor(piece.bytes);
    while (!cursor.AtEnd()) {
      RecordView r = cursor.Next();
      ByteReader in(r.data);
      in.Skip(2);
      std::uint16_t col = in.U16();
      if (r.type == rec::kBlank) {
        formats[col] = in.U16();
      } else if (r.type == rec::kMulBlank) {
        std::size_t count = (r.data.size() - 6) / 2;
        for (std::size_t k = 0; k < count; ++k)
          formats[static_cast<std::uint16_t>(col + k)] = in.U16();
      }
    }
  }
  return formats;
}

bool Usable(std::uint16_t xf, const XfTable& xfs) {
  return xf < xfs.isCellXf.size() && xfs.isCellXf[xf];
}

// The format a new cell takes: that of a formatted blank already there, of
// its row, of its column, or the default cell format.
std::uint16_t FormatFor(std::uint16_t col, const std::map<std::uint16_t, std::uint16_t>& blanks,
                        const TableRow& row, const SheetLayout& layout, const XfTable& xfs) {
  if (auto b = blanks.find(col); b != blanks.end() && Usable(b->second, xfs)) return b->second;
  if (row.hasRowRecord) {
    std::uint16_t flags = GetU16(row.rowRecord, 4 + 12);
    std::uint16_t xf = GetU16(row.rowRecord, 4 + 14) & 0x0FFF;
    if ((flags & 0x0080) && Usable(xf, xfs)) return xf;
  }
  for (const ColumnFormat& c : layout.columns) {
    if (c.first <= col && col <= c.last && Usable(c.xf, xfs)) return c.xf;
  }
  return kDefaultCellXf;
}

RowRecord DefaultRowRecord(std::uint16_t row, std::uint16_t height) {
  std::vector<std::uint8_t> bytes;
  RecordWriter w(bytes);
  w.Begin(rec::kRow).U16s({row, 0, 0, height, 0, 0, 0x0100, kDefaultCellXf}).Commit();
  RowRecord out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// Puts `values` into row `index`, which holds no values yet.
void FillRow(std::uint16_t index, const Row& values, SheetLayout& layout, const XfTable& xfs,
             SharedStrings& sst) {
  if (values.size() > kMaxColumns) throw FormatError("一行最多只能有 256 列");
  TableRow& row = layout.Row(index);
  auto blanks = BlankFormats(layout.PiecesOf(row));
  std::map<std::uint16_t, NewCell> cells;
  for (auto [col, xf] : blanks) cells[col] = {col, xf, NewCell::Blank, 0, 0};
  for (std::size_t c = 0; c < values.size(); ++c) {
    const CellValue& v = values[c];
    auto col = static_cast<std::uint16_t>(c);
    NewCell cell{col, FormatFor(col, blanks, row, layout, xfs), NewCell::Blank, 0, 0};
    if (v.kind == CellKind::Number) {
      if (!std::isfinite(v.number)) throw FormatError("数值不是有限的数，无法写入工作簿");
      cell.kind = NewCell::Number;
      cell.number = v.number;
    } else if (v.kind == CellKind::Text && !v.text.empty()) {
      // An empty text is an empty cell: zero-length strings upset readers.
      std::u16string text = Utf8ToUtf16(v.text);
      if (text.size() > kMaxTextLength) throw FormatError("文本超过 32767 个字符，无法写入工作簿");
      cell.kind = NewCell::Text;
      cell.sstIndex = sst.Reference(text);
    } else {
      continue;
    }
    cells[col] = cell;
  }
  if (cells.empty()) return;
  std::vector<NewCell> sorted;
  for (auto& [col, cell] : cells) sorted.push_back(cell);
  row.pieceCount = 0;
  row.written = EncodeCells(index, sorted);
  row.firstCol = sorted.front().col;
  row.lastCol = sorted.back().col;
  if (!row.hasRowRecord) row.rowRecord = DefaultRowRecord(index, layout.defaultRowHeight);
  row.hasRowRecord = true;
  PutU16(row.rowRecord, 4 + 2, static_cast<std::uint16_t>(row.firstCol));
  PutU16(row.rowRecord, 4 + 4, static_cast<std::uint16_t>(row.lastCol + 1));
}

// Row blocks of up to 32 rows (rows 0-31, 32-63, ...): the ROW records,
// then the cells row by row, then a DBCELL pointing back at both. Returns
// where the DBCELL records lie in `out`.
std::vector<std::size_t> BuildTable(const SheetLayout& layout, std::vector<std::uint8_t>& out) {
  std::vector<std::size_t> dbCells;
  for (std::size_t blockStart = 0; blockStart < layout.rows.size(); blockStart += kRowsPerBlock) {
    const std::size_t blockEnd = std::min(blockStart + kRowsPerBlock, layout.rows.size());
    std::array<std::size_t, kRowsPerBlock> members{};
    std::size_t count = 0;
    for (std::size_t index = blockStart; index < blockEnd; ++index) {
      if (!layout.rows[index].Empty()) members[count++] = index;
    }
    if (count == 0) continue;
    std::size_t firstRow = out.size();
    for (std::size_t k = 0; k < count; ++k) {
      const TableRow& row = layout.rows[members[k]];
      RowRecord record = row.rowRecord;
      if (!row.hasRowRecord) {
        record = DefaultRowRecord(static_cast<std::uint16_t>(members[k]), layout.defaultRowHeight);
        PutU16(record, 4 + 2, static_cast<std::uint16_t>(std::max(row.firstCol, 0)));
        PutU16(record, 4 + 4, static_cast<std::uint16_t>(row.lastCol + 1));
      }
      out.insert(out.end(), record.begin(), record.end());
    }
    std::array<std::uint16_t, kRowsPerBlock> cellOffsets{};
    std::size_t previous = firstRow + kRowRecordSize;
    for (std::size_t k = 0; k < count; ++k) {
      cellOffsets[k] = static_cast<std::uint16_t>(out.size() - previous);
      previous = out.size();
      layout.AppendCells(layout.rows[members[k]], out);
    }
    const auto toDbCell = static_cast<std::uint32_t>(out.size() - firstRow);
    dbCells.push_back(out.size());
    RecordWriter w(out);
    w.Begin(rec::kDbCell).U32(toDbCell);
    for (std::size_t k = 0; k < count; ++k) w.U16(cellOffsets[k]);
    w.Commit();
  }
  return dbCells;
}

void PutDimensions(RecordWriter& w, const SheetLayout& layout) {
  std::size_t firstRow = kMaxRows, lastRow = 0, firstCol = kMaxColumns, lastCol = 0;
  for (std::size_t index = 0; index < layout.rows.size(); ++index) {
    const TableRow& row = layout.rows[index];
    if (row.firstCol < 0) continue;  // a ROW record without cells
    firstRow = std::min<std::size_t>(firstRow, index);
    lastRow = index;
    firstCol = std::min(firstCol, static_cast<std::size_t>(row.firstCol));
    lastCol = std::max(lastCol, static_cast<std::size_t>(row.lastCol));
  }
  w.Begin(rec::kDimensions);
  if (firstRow < kMaxRows) {
    w.U32(static_cast<std::uint32_t>(firstRow)).U32(static_cast<std::uint32_t>(lastRow + 1));
    w.U16(static_cast<std::uint16_t>(firstCol)).U16(static_cast<std::uint16_t>(lastCol + 1));
  } else {
    w.U32(0).U32(0).U16(0).U16(0);
  }
  w.U16(0).Commit();
}

// INDEX: rows in the table and where DEFCOLWIDTH and each DBCELL lie,
// filled into the record reserved at `indexAt`.
void FillIndex(std::span<std::uint8_t> out, std::size_t indexAt, const SheetLayout& layout,
               std::size_t defColWidthAt, const std::vector<std::size_t>& dbCells) {
  std::uint32_t first = 0, end = 0;
  for (std::size_t index = 0; index < layout.rows.size(); ++index) {
    if (layout.rows[index].Empty()) continue;
    if (end == 0) first = static_cast<std::uint32_t>(index);
    end = static_cast<std::uint32_t>(index + 1);
  }
  const std::size_t data = indexAt + kRecordHeaderSize;
  PutU32(out, data + 4, first);
  PutU32(out, data + 8, end);
  PutU32(out, data + 12, static_cast<std::uint32_t>(defColWidthAt));
  for (std::size_t k = 0; k < dbCells.size(); ++k) {
    PutU32(out, data + kIndexFixedSize + 4 * k, static_cast<std::uint32_t>(dbCells[k]));
  }
}

// Blocks holding at least one row, counted as BuildTable lays them out.
std::size_t CountBlocks(const SheetLayout& layout) {
  std::size_t blocks = 0;
  std::size_t last = SIZE_MAX;
  for (std::size_t index = 0; index < layout.rows.size(); ++index) {
    if (layout.rows[index].Empty() || index / kRowsPerBlock == last) continue;
    last = index / kRowsPerBlock;
    ++blocks;
  }
  return blocks;
}

std::vector<std::uint8_t> RebuildSheet(std::span<const std::uint8_t> sheet,
                                       const SheetLayout& layout) {
  std::vector<std::uint8_t> out;
  out.reserve(sheet.size() + sheet.size() / 8 + 4096);
  RecordWriter w(out);
  std::size_t indexAt = 0;
  std::size_t defColWidthAt = 0;
  const std::size_t indexSize = kIndexFixedSize + 4 * CountBlocks(layout);
  auto reserveIndex = [&] {
    indexAt = w.Position();
    w.Begin(rec::kIndex).Zeros(indexSize).Commit();
  };
  RecordCursor cursor(sheet);
  while (cursor.Position() < layout.tableBegin) {
    RecordView r = cursor.Next();
    if (r.type == rec::kIndex && r.offset == layout.indexAt && layout.hasIndex) {
      reserveIndex();
    } else if (r.type == rec::kDimensions && r.offset == layout.dimensionsAt) {
      PutDimensions(w, layout);
    } else {
      if (r.type == rec::kDefColWidth) defColWidthAt = out.size();
      const auto whole = WholeRecord(sheet, r);
      out.insert(out.end(), whole.begin(), whole.end());
    }
    // Excel looks for INDEX right behind BOF; a sheet without one gets one.
    if (r.offset == 0 && !layout.hasIndex) reserveIndex();
  }
  const std::vector<std::size_t> dbCells = BuildTable(layout, out);
  out.insert(out.end(), sheet.begin() + static_cast<std::ptrdiff_t>(layout.tableEnd), sheet.end());
  FillIndex(out, indexAt, layout, defColWidthAt, dbCells);
  return out;
}

}  // namespace

AppendedSheet AppendToSheet(std::span<const std::uint8_t> sheet, const std::vector<Row>& rows,
                            const XfTable& xfs, SharedStrings& sst, std::string_view sheetName) {
  if (!Usable(kDefaultCellXf, xfs)) {
    throw FormatError("工作簿中含有无法安全保留的内容：缺少默认的单元格格式");
  }
  SheetLayout layout = ReadLayout(sheet);
  if (layout.usedRows + rows.size() > kMaxRows) {
    throw FormatError("工作表 " + std::string(sheetName) + " 已达到 65536 行上限");
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FillRow(static_cast<std::uint16_t>(layout.usedRows + i), rows[i], layout, xfs, sst);
  }
  std::size_t usedBefore = layout.usedRows;
  return {RebuildSheet(sheet, layout), usedBefore};
}

}  // namespace xls
