// Appending rows to a sheet: its cell table read, the new rows filled in
// with the formats their place gives them, and the table, INDEX and
// DIMENSIONS written again.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "store/xls/sheet_layout.h"
#include "store/xls/text.h"
#include "store/xls/worksheet.h"

namespace xls {

namespace {

// A row's cell records, written as its cells come in column order; a run
// of blanks in neighbouring columns is held back to share one MULBLANK.
class RowCells {
 public:
  RowCells(std::uint16_t row, std::size_t width)
      : row_(row), out_(width * kLargestCellRecord), w_(out_.data()) {}

  void Number(std::uint16_t col, std::uint16_t xf, double number) {
    PutBlanks();
    PutNumberCell(w_, row_, col, xf, number);
    Cover(col);
  }
  void Text(std::uint16_t col, std::uint16_t xf, std::uint32_t sstIndex) {
    PutBlanks();
    PutTextCell(w_, row_, col, xf, sstIndex);
    Cover(col);
  }
  void Blank(std::uint16_t col, std::uint16_t xf) {
    if (blankCount_ > 0 && col != blankFirst_ + blankCount_) PutBlanks();
    if (blankCount_ == 0) blankFirst_ = col;
    blankXfs_[blankCount_++] = xf;
    Cover(col);
  }

  // The first and last column written; -1 when none was.
  int FirstCol() const { return firstCol_; }
  int LastCol() const { return lastCol_; }
  std::vector<std::uint8_t> Finish() {
    PutBlanks();
    out_.resize(static_cast<std::size_t>(w_.End() - out_.data()));
    return std::move(out_);
  }

 private:
  // A run of blanks takes less a cell than the largest cell record.
  void Cover(std::uint16_t col) {
    if (firstCol_ < 0) firstCol_ = col;
    lastCol_ = col;
  }
  void PutBlanks() {
    if (blankCount_ == 1) {
      w_.Header(rec::kBlank, 6).Place(row_, blankFirst_, blankXfs_[0]);
    } else if (blankCount_ > 1) {
      w_.Header(rec::kMulBlank, 6 + 2 * blankCount_).U16(row_).U16(blankFirst_);
      for (std::size_t k = 0; k < blankCount_; ++k) w_.U16(blankXfs_[k]);
      w_.U16(static_cast<std::uint16_t>(blankFirst_ + blankCount_ - 1));
    }
    blankCount_ = 0;
  }

  std::uint16_t row_;
  std::vector<std::uint8_t> out_;
  CellBytes w_;
  std::uint16_t blankFirst_ = 0;
  std::size_t blankCount_ = 0;
  std::array<std::uint16_t, kMaxColumns> blankXfs_;
  int firstCol_ = -1;
  int lastCol_ = -1;
};

// The formatted blanks of a row that holds no values, by column; a column
// without one holds nothing.
using BlankFormatsByColumn = std::vector<std::optional<std::uint16_t>>;

BlankFormatsByColumn BlankFormats(std::span<const StoredCells> pieces) {
  BlankFormatsByColumn formats;
  auto set = [&formats](std::size_t col, std::uint16_t xf) {
    if (formats.size() <= col) formats.resize(col + 1);
    formats[col] = xf;
  };
  for (const StoredCells& piece : pieces) {
    RecordCursor cursor(piece.bytes);
    while (!cursor.AtEnd()) {
      RecordView r = cursor.Next();
      ByteReader in(r.data);
      in.Skip(2);
      std::uint16_t col = in.U16();
      if (r.type == rec::kBlank) {
        set(col, in.U16());
      } else if (r.type == rec::kMulBlank) {
        std::size_t count = (r.data.size() - 6) / 2;
        for (std::size_t k = 0; k < count; ++k) set(col + k, in.U16());
      }
    }
  }
  return formats;
}

// The cell format each column's COLINFO gives it, where one gives a usable
// one: the first that covers the column.
using ColumnFormatsByColumn = std::array<std::optional<std::uint16_t>, kMaxColumns>;

ColumnFormatsByColumn ColumnFormats(const SheetLayout& layout, const XfTable& xfs) {
  ColumnFormatsByColumn formats;
  for (const ColumnFormat& c : layout.columns) {
    if (!IsUsableCellXf(c.xf, xfs)) continue;
    for (std::size_t col = c.first; col <= c.last && col < kMaxColumns; ++col) {
      if (!formats[col]) formats[col] = c.xf;
    }
  }
  return formats;
}

// The cell format a row's ROW record gives its cells, where it gives a
// usable one.
std::optional<std::uint16_t> RowFormat(const TableRow& row, const XfTable& xfs) {
  if (!row.hasRowRecord) return std::nullopt;
  const std::uint16_t flags = GetU16(row.rowRecord, 4 + 12);
  const std::uint16_t xf = GetU16(row.rowRecord, 4 + 14) & 0x0FFF;
  if ((flags & 0x0080) && IsUsableCellXf(xf, xfs)) return xf;
  return std::nullopt;
}

// The format a new cell takes: that of a formatted blank already there, of
// its row (`rowXf`, from RowFormat), of its column, or the default cell
// format.
std::uint16_t FormatFor(std::uint16_t col, std::span<const std::optional<std::uint16_t>> blanks,
                        std::optional<std::uint16_t> rowXf, const ColumnFormatsByColumn& columns,
                        const XfTable& xfs) {
  if (col < blanks.size() && blanks[col] && IsUsableCellXf(*blanks[col], xfs)) return *blanks[col];
  if (rowXf) return *rowXf;
  return columns[col].value_or(kDefaultCellXf);
}

// The shared string of a value's text, which becomes a cell.
std::uint32_t TextCell(const std::string& utf8, SharedStrings& sst) {
  std::u16string text = Utf8ToUtf16(utf8);
  if (text.size() > kMaxTextLength) throw FormatError("文本超过 32767 个字符，无法写入工作簿");
  return sst.Reference(std::move(text));
}

// Puts `values` into row `index`, which holds no values yet; a formatted
// blank stays where no value comes. The values are walked through a span,
// as the bytes written may alias anything and a vector's bounds would be
// read again after every cell.
void FillRow(std::uint16_t index, const Row& values, std::span<const std::uint16_t> ownXfs,
             SheetLayout& layout, const ColumnFormatsByColumn& columns, const XfTable& xfs,
             SharedStrings& sst) {
  if (values.size() > kMaxColumns) throw FormatError("一行最多只能有 256 列");
  TableRow& row = layout.Row(index);
  const BlankFormatsByColumn blankFormats = BlankFormats(layout.PiecesOf(row));
  const std::span<const std::optional<std::uint16_t>> blanks = blankFormats;
  const std::span<const CellValue> given = values;
  const std::optional<std::uint16_t> rowXf = RowFormat(row, xfs);
  const std::size_t width = std::max(blanks.size(), given.size());
  RowCells cells(index, width);
  for (std::size_t c = 0; c < width; ++c) {
    const auto col = static_cast<std::uint16_t>(c);
    // An empty text is an empty cell: zero-length strings upset readers.
    const CellValue* v = c < given.size() ? &given[c] : nullptr;
    if (v != nullptr && (v->kind == CellKind::Number || (v->kind == CellKind::Text && !v->text.empty()))) {
      const std::uint16_t ownXf = c < ownXfs.size() ? ownXfs[c] : kPlaceXf;
      const std::uint16_t xf =
          ownXf != kPlaceXf && IsUsableCellXf(ownXf, xfs) ? ownXf : FormatFor(col, blanks, rowXf, columns, xfs);
      if (v->kind == CellKind::Text) {
        cells.Text(col, xf, TextCell(v->text, sst));
      } else {
        if (!std::isfinite(v->number)) throw FormatError("数值不是有限的数，无法写入工作簿");
        cells.Number(col, xf, v->number);
      }
    } else if (c < blanks.size() && blanks[c]) {
      cells.Blank(col, *blanks[c]);
    }
  }
  if (cells.FirstCol() < 0) return;
  row.pieceCount = 0;
  row.firstCol = cells.FirstCol();
  row.lastCol = cells.LastCol();
  row.written = cells.Finish();
  if (!row.hasRowRecord) row.rowRecord = DefaultRowRecord(index, layout.defaultRowHeight);
  row.hasRowRecord = true;
  PutU16(row.rowRecord, 4 + 2, static_cast<std::uint16_t>(row.firstCol));
  PutU16(row.rowRecord, 4 + 4, static_cast<std::uint16_t>(row.lastCol + 1));
}

// Row blocks of up to 32 rows (rows 0-31, 32-63, ...) from row `fromRow`
// on, a block's first: the ROW records, then the cells row by row, then a
// DBCELL pointing back at both. Returns where the DBCELL records lie in
// `out`.
std::vector<std::size_t> BuildTable(const SheetLayout& layout, std::size_t fromRow,
                                    std::vector<std::uint8_t>& out) {
  std::vector<std::size_t> dbCells;
  for (std::size_t blockStart = fromRow; blockStart < layout.rows.size();
       blockStart += kRowsPerBlock) {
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

void PutDimensionsOf(RecordWriter& w, const SheetLayout& layout) {
  std::size_t firstRow = kMaxRows, lastRow = 0, firstCol = kMaxColumns, lastCol = 0;
  for (const std::size_t index : layout.rows.Touched()) {
    const TableRow& row = layout.rows[index];
    if (row.firstCol < 0) continue;  // a ROW record without cells
    firstRow = std::min(firstRow, index);
    lastRow = std::max(lastRow, index);
    firstCol = std::min(firstCol, static_cast<std::size_t>(row.firstCol));
    lastCol = std::max(lastCol, static_cast<std::size_t>(row.lastCol));
  }
  // Unread rows lie between walked ones: only their columns can widen it.
  if (layout.unreadFirstCol >= 0) {
    firstCol = std::min(firstCol, static_cast<std::size_t>(layout.unreadFirstCol));
    lastCol = std::max(lastCol, static_cast<std::size_t>(layout.unreadLastCol));
  }
  PutDimensions(w, firstRow, lastRow, firstCol, lastCol);
}

// The appended sheet's parts laid end to end: spans into the sheet as it
// was, and records made anew.
class PartList {
 public:
  explicit PartList(std::span<const std::uint8_t> sheet) : sheet_(sheet) {}
  // Carries bytes [from, to) of the sheet over.
  void Keep(std::size_t from, std::size_t to) {
    if (to <= from) return;
    kept_.push_back({from, to, size_});
    Add(sheet_.subspan(from, to - from));
  }
  // Adds new bytes; gives where they land and the bytes, to be filled in
  // later.
  std::pair<std::size_t, std::vector<std::uint8_t>*> Make(std::vector<std::uint8_t> bytes) {
    const std::size_t at = size_;
    made_.push_back(std::move(bytes));
    Add(made_.back());
    return {at, &made_.back()};
  }
  // Where a byte of a kept part of the sheet now lies.
  std::size_t Moved(std::size_t at) const {
    for (const Kept& k : kept_) {
      if (k.from <= at && at < k.to) return k.landsAt + (at - k.from);
    }
    throw std::logic_error("a pointer into a part of the sheet that was not kept");
  }
  std::size_t PartCount() const { return parts_.size(); }
  AppendedSheet Finish(std::size_t indexPart, std::size_t usedBefore) {
    return {std::move(made_), std::move(parts_), indexPart, usedBefore};
  }

 private:
  struct Kept {
    std::size_t from, to, landsAt;
  };
  void Add(std::span<const std::uint8_t> part) {
    parts_.push_back(part);
    size_ += part.size();
  }

  std::span<const std::uint8_t> sheet_;
  std::list<std::vector<std::uint8_t>> made_;
  std::vector<std::span<const std::uint8_t>> parts_;
  std::vector<Kept> kept_;
  std::size_t size_ = 0;
};

}  // namespace

AppendedSheet AppendToSheet(std::span<const std::uint8_t> sheet, SheetLayout layout,
                            const std::vector<Row>& rows, const XfTable& xfs, SharedStrings& sst,
                            std::string_view sheetName, const CellFormats& cellXfs) {
  if (!IsUsableCellXf(kDefaultCellXf, xfs)) {
    throw FormatError("工作簿中含有无法安全保留的内容：缺少默认的单元格格式");
  }
  if (layout.usedRows + rows.size() > kMaxRows) {
    throw FormatError("工作表 " + std::string(sheetName) + " 已达到 65536 行上限");
  }
  // INDEX is rewritten where it lies, which must be before the table.
  if (layout.hasIndex && layout.indexAt >= layout.tableBegin) {
    throw FormatError("工作簿中含有无法安全保留的内容：工作表的索引记录位于单元格之后");
  }
  const std::size_t usedBefore = layout.usedRows;
  // From the sheet as it lies, before the new rows take the place of what
  // their rows held.
  const std::optional<TableCut> keptBlocks = KeptBlocks(sheet, layout, usedBefore);
  // Blocks never walked can only be carried over.
  if (!keptBlocks && layout.HasUnread()) throw std::logic_error("unread row blocks would be rewritten");
  const TableCut cut = keptBlocks.value_or(TableCut{0, layout.tableBegin});
  const ColumnFormatsByColumn columns = ColumnFormats(layout, xfs);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::span<const std::uint16_t> ownXfs =
        i < cellXfs.size() ? std::span<const std::uint16_t>(cellXfs[i]) : std::span<const std::uint16_t>();
    FillRow(static_cast<std::uint16_t>(usedBefore + i), rows[i], ownXfs, layout, columns, xfs, sst);
  }
  std::vector<std::uint8_t> table;
  const std::vector<std::size_t> newDbCells = BuildTable(layout, cut.fromRow, table);
  std::vector<std::size_t> keptDbCells;
  for (std::size_t at : layout.dbCells) {
    if (at < cut.keepEnd) keptDbCells.push_back(at);
  }

  // Before the table INDEX and DIMENSIONS are made anew, the rest is kept;
  // a sheet without INDEX gets one behind BOF, where Excel looks for it.
  std::vector<std::uint8_t> index;
  RecordWriter(index)
      .Begin(rec::kIndex)
      .Zeros(kIndexFixedSize + 4 * (keptDbCells.size() + newDbCells.size()))
      .Commit();
  std::vector<std::uint8_t> dimensions;
  RecordWriter dimensionsWriter(dimensions);
  PutDimensionsOf(dimensionsWriter, layout);
  struct Replaced {
    std::size_t at, end;
    std::vector<std::uint8_t>* bytes;
  };
  auto recordEnd = [&](std::size_t at) { return RecordCursor(sheet, at).Next().End(); };
  const std::size_t bofEnd = recordEnd(0);
  std::vector<Replaced> replaced = {
      {layout.hasIndex ? layout.indexAt : bofEnd,
       layout.hasIndex ? recordEnd(layout.indexAt) : bofEnd, &index},
      {layout.dimensionsAt, recordEnd(layout.dimensionsAt), &dimensions}};
  if (replaced[1].at < replaced[0].at) std::swap(replaced[0], replaced[1]);

  PartList parts(sheet);
  std::size_t kept = 0;
  std::vector<std::uint8_t>* indexRecord = nullptr;
  std::size_t indexPart = 0;
  for (const Replaced& r : replaced) {
    parts.Keep(kept, r.at);
    const bool isIndex = r.bytes == &index;
    if (isIndex) indexPart = parts.PartCount();
    std::vector<std::uint8_t>* made = parts.Make(std::move(*r.bytes)).second;
    if (isIndex) indexRecord = made;
    kept = r.end;
  }
  parts.Keep(kept, cut.keepEnd);
  const std::size_t tableAt = parts.Make(std::move(table)).first;
  parts.Keep(layout.tableEnd, sheet.size());

  // The rows in use, from the first to one past the last.
  std::uint32_t first = UINT32_MAX, end = 0;
  for (const std::uint16_t row : layout.rows.Touched()) {
    if (layout.rows[row].Empty()) continue;
    first = std::min<std::uint32_t>(first, row);
    end = std::max<std::uint32_t>(end, row + 1u);
  }
  if (end == 0) first = 0;
  const std::size_t data = kRecordHeaderSize;
  PutU32(*indexRecord, data + 4, first);
  PutU32(*indexRecord, data + 8, end);
  if (layout.defColWidthAt) {
    PutU32(*indexRecord, data + 12, static_cast<std::uint32_t>(parts.Moved(*layout.defColWidthAt)));
  }
  std::size_t slot = data + kIndexFixedSize;
  for (std::size_t at : keptDbCells) {
    PutU32(*indexRecord, std::exchange(slot, slot + 4),
           static_cast<std::uint32_t>(parts.Moved(at)));
  }
  for (std::size_t at : newDbCells) {
    PutU32(*indexRecord, std::exchange(slot, slot + 4), static_cast<std::uint32_t>(tableAt + at));
  }
  return parts.Finish(indexPart, usedBefore);
}

void PutDimensions(RecordWriter& w, std::size_t firstRow, std::size_t lastRow, std::size_t firstCol,
                   std::size_t lastCol) {
  w.Begin(rec::kDimensions);
  if (firstRow < kMaxRows) {
    w.U32(static_cast<std::uint32_t>(firstRow)).U32(static_cast<std::uint32_t>(lastRow + 1));
    w.U16(static_cast<std::uint16_t>(firstCol)).U16(static_cast<std::uint16_t>(lastCol + 1));
  } else {
    w.U32(0).U32(0).U16(0).U16(0);
  }
  w.U16(0).Commit();
}

RowRecord DefaultRowRecord(std::uint16_t row, std::uint16_t height) {
  // Written field by field into the record itself: one is made for every
  // new row.
  constexpr auto kLength = static_cast<std::uint16_t>(kRowRecordSize - kRecordHeaderSize);
  const std::uint16_t fields[] = {rec::kRow, kLength, row, 0, 0, height, 0, 0, 0x0100, kDefaultCellXf};
  RowRecord out{};
  for (std::size_t k = 0; k < std::size(fields); ++k) PutU16(out, 2 * k, fields[k]);
  return out;
}

}  // namespace xls
