/*
 * Reads the record bytes of a worksheet into rows of values, and adds rows to such bytes by
 * rebuilding the cell table. TopLevelRecords feeds both paths: ReadCells goes from records
 * straight to a CellGrid, while AppendToSheet gathers a SheetLayout, fills rows in it and lets
 * RebuildSheet write the result. The layout's pieces are views into the caller's sheet bytes,
 * which must stay alive and unmoved until the rebuild is done. Positions written into INDEX count
 * from the sheet's first byte; PlaceIndex later shifts them to where the sheet lies in the stream.
 */
#include "store/xls/worksheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "store/xls/bytes.h"
#include "store/xls/text.h"

namespace xls {

namespace {

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kWorksheetType = 0x0010;
constexpr std::uint16_t kDefaultCellXf = 15;
constexpr std::size_t kMaxColumns = 256;
constexpr std::size_t kMaxTextLength = 32767;
constexpr std::size_t kRowsPerBlock = 32;
// Header and data together. Rows keep their ROW record whole, which is why its fields are
// addressed as 4 + n in this code.
constexpr std::size_t kRowRecordSize = 4 + 16;
// Four 32-bit fields: a zero, the first row, the row after the last, and the position of
// DEFCOLWIDTH. One position per DBCELL follows them.
constexpr std::size_t kIndexFixedSize = 16;

const char* const kUnsafeTable = "工作簿中含有无法安全保留的内容：工作表的单元格记录排列异常";

// ---- walking a substream ----

// The records of one substream at its own level: embedded substreams
// (charts) between their BOF and EOF are passed over.
class TopLevelRecords {
 public:
  // Consumes the opening BOF, so that depth_ 0 means the substream's own level and a BOF met later
  // opens an embedded one.
  explicit TopLevelRecords(std::span<const std::uint8_t> sheet) : cursor_(sheet) {
    RecordView bof = cursor_.Next();
    if (bof.type != rec::kBof) throw FormatError(kDamaged);
    bof_ = bof;
  }
  const RecordView& Bof() const { return bof_; }
  // False after the substream's EOF.
  bool Next(RecordView& out) {
    while (!done_) {
      RecordView r = cursor_.Next();
      if (r.type == rec::kBof) {
        ++depth_;
      } else if (r.type == rec::kEof) {
        if (depth_ == 0) {
          done_ = true;
          eof_ = r;
          return false;
        }
        --depth_;
      } else if (depth_ == 0) {
        out = r;
        return true;
      }
    }
    return false;
  }
  // Filled in once Next has returned false; callers run through the records before they ask for
  // it.
  const RecordView& Eof() const { return eof_; }

 private:
  RecordCursor cursor_;
  RecordView bof_;
  RecordView eof_;
  int depth_ = 0;
  bool done_ = false;
};

// ---- cell records ----

enum class Placement { Row, Cell, Attached, DbCell, Other };

Placement PlacementOf(std::uint16_t type) {
  switch (type) {
    case rec::kRow:
      return Placement::Row;
    case rec::kBlank:
    case rec::kMulBlank:
    case rec::kNumber:
    case rec::kRk:
    case rec::kMulRk:
    case rec::kLabelSst:
    case rec::kLabel:
    case rec::kRString:
    case rec::kBoolErr:
    case rec::kFormula:
      return Placement::Cell;
    // Records that belong to the formula cell before them.
    case rec::kString:
    case rec::kShrFmla:
    case rec::kArray:
    case rec::kTable:
    // CONTINUE may also follow a record that is no cell. ReadLayout tells the cases apart by
    // whether a cell record came before it.
    case rec::kContinue:
      return Placement::Attached;
    case rec::kDbCell:
      return Placement::DbCell;
    default:
      return Placement::Other;
  }
}

// Both columns are inclusive. Formatted blanks have hasValue false, which keeps them out of the
// count of used rows.
struct CellSpan {
  std::uint16_t row = 0;
  std::uint16_t firstCol = 0;
  std::uint16_t lastCol = 0;
  bool hasValue = false;
};

CellSpan DescribeCell(const RecordView& r) {
  ByteReader in(r.data);
  CellSpan span;
  span.row = in.U16();
  span.firstCol = span.lastCol = in.U16();
  span.hasValue = r.type != rec::kBlank && r.type != rec::kMulBlank;
  if (r.type == rec::kMulRk || r.type == rec::kMulBlank) {
    // The items lie between row and first column (4 bytes) and last column (2 bytes). A MULRK of
    // three cells has 6 + 3 * 6 = 24 bytes of data.
    std::size_t itemSize = r.type == rec::kMulRk ? 6 : 2;
    if (r.data.size() < 6 + itemSize || (r.data.size() - 6) % itemSize != 0) {
      throw FormatError(kDamaged);
    }
    std::size_t count = (r.data.size() - 6) / itemSize;
    span.lastCol = GetU16(r.data, r.data.size() - 2);
    // The stored last column must agree with the number of items, because ReadCells and
    // BlankFormats step through the items by these numbers.
    if (span.lastCol < span.firstCol || span.lastCol - span.firstCol + 1u != count) {
      throw FormatError(kDamaged);
    }
  }
  if (span.lastCol >= kMaxColumns) throw FormatError(kDamaged);
  return span;
}

// Bit 1 chooses between a signed 30-bit integer and the top 30 bits of a double, and bit 0 divides
// by 100. For example 0x134B has both set: 0x134B >> 2 is 1234, which gives 12.34.
double DecodeRk(std::uint32_t rk) {
  double v;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 0x01) ? v / 100 : v;
}

// The RK form of `v` when it holds `v` exactly without scaling.
std::optional<std::uint32_t> EncodeRk(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // First the double cut to its top 30 bits, then a whole number in the signed 30-bit range. 1.0
  // passes as 0x3FF00000; 1000001 needs one mantissa bit too many for that and passes as 1000001 *
  // 4 + 2 = 4000006.
  std::array<std::uint32_t, 2> candidates = {
      static_cast<std::uint32_t>(bits >> 32) & 0xFFFFFFFCu,
      (v >= -536870912.0 && v <= 536870911.0 && v == std::trunc(v))
          ? (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x02u
          : 0u};
  for (std::uint32_t rk : candidates) {
    // Decoding back and comparing the bits decides, so no precision is lost: 0.1 fits neither form
    // and EmitValue stores it as a full NUMBER record.
    double back = DecodeRk(rk);
    if (std::memcmp(&back, &v, sizeof v) == 0) return rk;
  }
  return std::nullopt;
}

CellValue NumberValue(double v) {
  // A stored infinity or NaN shows as an error in the spreadsheet programs.
  return std::isfinite(v) ? CellValue::Number(v) : CellValue::Text("#NUM!");
}

CellValue ErrorValue(std::uint8_t code) {
  static const std::map<std::uint8_t, const char*> kErrors = {
      {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
      {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"}};
  auto found = kErrors.find(code);
  // A code outside the table still shows as an error rather than making the sheet unreadable.
  return CellValue::Text(found != kErrors.end() ? found->second : "#N/A");
}

CellValue BoolValue(bool v) { return CellValue::Text(v ? "TRUE" : "FALSE"); }

CellValue SstValue(std::uint32_t index, const SharedStrings& sst) {
  // The index comes from the file, so one past the table is reported as damage instead of reaching
  // At.
  if (index >= sst.Size()) throw FormatError(kDamaged);
  return CellValue::Text(Utf16ToUtf8(sst.At(index).text));
}

// Rows first ... first + count - 1 of a sheet; cells elsewhere are passed
// over. Rows are dense, so one cell far to the right costs a whole row: a
// small file of such cells could claim hundreds of megabytes. The rows may
// hold a million cells, or four per byte of the sheet when that is more.
class CellGrid {
 public:
  CellGrid(std::size_t first, std::size_t count, std::size_t sheetBytes)
      : first_(first), count_(count), budget_(std::max<std::size_t>(1 << 20, 4 * sheetBytes)) {}
  // The order matters: once row >= first_ holds, the difference cannot wrap, and first_ + count_,
  // which a huge count could overflow, is not computed.
  bool Holds(std::size_t row) const { return row >= first_ && row - first_ < count_; }
  void Set(std::size_t row, std::size_t col, CellValue v) {
    if (!Holds(row)) return;
    row -= first_;
    if (rows_.size() <= row) rows_.resize(row + 1);
    if (rows_[row].size() <= col) {
      // The budget is charged for the cells a row grows by, padding included, before they are
      // allocated. Setting column 9 in a row of 3 cells costs 7; setting a column the row already
      // has costs nothing.
      cells_ += col + 1 - rows_[row].size();
      if (cells_ > budget_) {
        throw FormatError("工作表中的单元格过于分散，读取所需的内存与文件大小不相称，无法读取");
      }
      rows_[row].resize(col + 1);
    }
    rows_[row][col] = std::move(v);
  }
  // Hands the rows over and ends the grid's use. They reach to the last row that was set, which
  // may be fewer than count_.
  std::vector<Row> Take() { return std::move(rows_); }

 private:
  std::size_t first_;
  std::size_t count_;
  std::size_t budget_;
  std::size_t cells_ = 0;
  std::vector<Row> rows_;
};

// The data of a record and of the CONTINUE records right behind it.
std::vector<std::span<const std::uint8_t>> WithContinues(const RecordView& first,
                                                         TopLevelRecords records) {
  // `records` is a copy, so looking ahead does not move the caller's reader. ReadCells meets the
  // same CONTINUE records again and passes over them.
  std::vector<std::span<const std::uint8_t>> chunks{first.data};
  RecordView next;
  while (records.Next(next) && next.type == rec::kContinue) chunks.push_back(next.data);
  return chunks;
}

// The value a formula shows: a number, or a marker for a text that follows
// in a STRING record.
struct FormulaResult {
  // Empty exactly when textFollows is true; otherwise it may be read without a check.
  std::optional<CellValue> value;
  bool textFollows = false;
};

FormulaResult ReadFormulaResult(std::span<const std::uint8_t> cached) {
  // Eight bytes that end in FF FF would be a NaN as a double, so they are free to mark a result
  // that is no number. Byte 0 then gives its kind and byte 2 a truth value or error code.
  if (cached[6] != 0xFF || cached[7] != 0xFF) {
    ByteReader r(cached);
    return {NumberValue(r.F64()), false};
  }
  switch (cached[0]) {
    case 0:
      return {std::nullopt, true};
    case 1:
      return {BoolValue(cached[2] != 0), false};
    case 2:
      return {ErrorValue(cached[2]), false};
    default:
      return {CellValue::Text(""), false};
  }
}

// ---- writing ----

struct FixedRecord {
  std::uint16_t type;
  std::vector<std::uint8_t> data;
};

void Emit(std::vector<std::uint8_t>& out, const FixedRecord& r) {
  AppendRecord(out, r.type, r.data);
}

// A record, header and all, as it lies in `from`.
std::span<const std::uint8_t> WholeRecord(std::span<const std::uint8_t> from, const RecordView& r) {
  return from.subspan(r.offset, r.End() - r.offset);
}

// A cell of a row being written: a value, or a formatted blank kept.
struct NewCell {
  std::uint16_t col = 0;
  std::uint16_t xf = kDefaultCellXf;
  enum Kind { Blank, Number, Text } kind = Blank;
  // Read for kind Number only, as sstIndex is for Text only; a Blank uses just column and format.
  double number = 0;
  std::uint32_t sstIndex = 0;
};

// `run` must hold at least one cell and its columns must follow one another without a gap, since
// MULBLANK names just the first and last column around the list of formats.
void EmitBlanks(std::vector<std::uint8_t>& out, std::uint16_t row, std::span<const NewCell> run) {
  ByteWriter w;
  w.U16(row).U16(run.front().col);
  for (const NewCell& c : run) w.U16(c.xf);
  if (run.size() == 1) {
    AppendRecord(out, rec::kBlank, w.Out());
  } else {
    w.U16(run.back().col);
    AppendRecord(out, rec::kMulBlank, w.Out());
  }
}

// Text goes out as an index into the shared strings. A number takes the 4-byte RK form when that
// is exact, and 8 bytes otherwise.
void EmitValue(std::vector<std::uint8_t>& out, std::uint16_t row, const NewCell& c) {
  ByteWriter w;
  w.U16(row).U16(c.col).U16(c.xf);
  if (c.kind == NewCell::Text) {
    w.U32(c.sstIndex);
    AppendRecord(out, rec::kLabelSst, w.Out());
  } else if (auto rk = EncodeRk(c.number)) {
    w.U32(*rk);
    AppendRecord(out, rec::kRk, w.Out());
  } else {
    w.F64(c.number);
    AppendRecord(out, rec::kNumber, w.Out());
  }
}

// Cells sorted by column; neighbouring blanks share one MULBLANK.
std::vector<std::uint8_t> EncodeCells(std::uint16_t row, const std::vector<NewCell>& cells) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < cells.size();) {
    if (cells[i].kind != NewCell::Blank) {
      EmitValue(out, row, cells[i++]);
      continue;
    }
    // A gap in the columns ends the run: blanks in columns 2, 3 and 5 become a MULBLANK for 2 to 3
    // and a BLANK for 5.
    std::size_t end = i + 1;
    while (end < cells.size() && cells[end].kind == NewCell::Blank &&
           cells[end].col == cells[end - 1].col + 1) {
      ++end;
    }
    EmitBlanks(out, row, std::span(cells).subspan(i, end - i));
    i = end;
  }
  return out;
}

// ---- the cell table of an existing sheet ----

using RowRecord = std::array<std::uint8_t, kRowRecordSize>;

// Neighbouring cell records of one row, as they lie in the sheet.
struct StoredCells {
  // The bytes are a view into the sheet, not a copy. They may hold many records, including those
  // attached to a formula.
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
  // Both stay -1 while the row has no cells, which is how DimensionsData recognizes a row that has
  // just a ROW record.
  int firstCol = -1;
  int lastCol = -1;

  // Rows with neither record nor cells are gaps in the numbering: they get no ROW record and do
  // not make a block.
  bool Empty() const { return !hasRowRecord && pieceCount == 0 && written.empty(); }

  void Cover(int first, int last) {
    // The -1 of an uncovered row must be replaced outright, as the minimum with it would stay -1.
    firstCol = firstCol < 0 ? first : std::min(firstCol, first);
    lastCol = std::max(lastCol, last);
  }
};

// A COLINFO record's range of columns, both ends included, and the cell format it gives them.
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
  // Stays in force when the sheet has no DEFAULTROWHEIGHT record.
  std::uint16_t defaultRowHeight = 0x00FF;
  std::vector<ColumnFormat> columns;
  std::vector<TableRow> rows;  // by row number, up to the last row in the table
  std::vector<StoredCells> pieces;  // by row, each row's in stored order
  // One more than the last row that holds a value. Rows of formatted blanks below it do not count,
  // so appended rows are filled into them and take their formats.
  std::size_t usedRows = 0;

  // Creates the row and those before it on demand. The reference stays valid as further rows are
  // made, because ReadLayout reserves room for the largest sheet first.
  TableRow& Row(std::uint16_t index) {
    if (rows.size() <= index) rows.resize(index + 1u);
    return rows[index];
  }
  void Store(std::uint16_t row, std::span<const std::uint8_t> record) {
    // A record that starts where the last piece ends, for the same row, just lengthens it: a row
    // of twenty touching cells is one piece. Comparing addresses works because the records are
    // views into one sheet.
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
    // Sorting is skipped for the usual sheet that stores its rows in order. Otherwise it must be
    // stable, so that a row's cells keep their order and attached records stay behind their
    // formula.
    if (!std::is_sorted(pieces.begin(), pieces.end(), byRow)) {
      std::stable_sort(pieces.begin(), pieces.end(), byRow);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // The row exists already: ReadLayout calls Row for a cell before storing it, and attached
      // records go to that same row.
      TableRow& row = rows[pieces[i].row];
      if (row.pieceCount == 0) row.firstPiece = i;
      ++row.pieceCount;
    }
  }
  std::span<const StoredCells> PiecesOf(const TableRow& row) const {
    return std::span(pieces).subspan(row.firstPiece, row.pieceCount);
  }
  void AppendCells(const TableRow& row, std::vector<std::uint8_t>& out) const {
    // A row yields one or the other: FillRow sets pieceCount to 0 when it fills `written`.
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
      // The first INDEX is the one RebuildSheet replaces.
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
      // Skips the column width, which lies between the range and the format.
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
  // The table must be one unbroken run of ROW, cell, attached and DBCELL records, since tableBegin
  // to tableEnd is replaced as a whole. The first other record ends it, and a table record after
  // that is refused.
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
      // A CONTINUE without a cell before it belongs to the record it follows and is passed over.
      // The other attached kinds make no sense without their cell.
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
    if (placement == Placement::Row) {
      // The size is checked before the copy into the fixed array of rowRecord.
      if (r.data.size() != kRowRecordSize - 4) throw FormatError(kUnsafeTable);
      TableRow& row = layout.Row(GetU16(r.data, 0));
      // Two ROW records for one row cannot both be kept, and choosing one would lose formatting.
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
  // No other record came after the table, so it reaches up to the EOF record.
  if (state == Inside) layout.tableEnd = records.Eof().offset;
  layout.IndexPieces();
  if (!layout.hasDimensions) throw FormatError(kUnsafeTable);
  // Without a table the range is empty and lies right behind DIMENSIONS. RebuildSheet then inserts
  // the new table there and copies what follows unchanged.
  if (state == Before) {
    RecordCursor at(sheet, layout.dimensionsAt);
    layout.tableBegin = layout.tableEnd = at.Next().End();
  }
  return layout;
}

// The formatted blanks of a row that holds no values, by column.
std::map<std::uint16_t, std::uint16_t> BlankFormats(std::span<const StoredCells> pieces) {
  // Meant for rows at or below usedRows, whose cells are all blanks. Column numbers map to format
  // indexes, and a later record for the same column wins.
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
        // Row, first column and last column take 6 bytes and each format 2, so 10 bytes of data
        // mean two blanks.
        std::size_t count = (r.data.size() - 6) / 2;
        for (std::size_t k = 0; k < count; ++k)
          formats[static_cast<std::uint16_t>(col + k)] = in.U16();
      }
    }
  }
  return formats;
}

// Indexes come from the file: one beyond the table, or one whose entry is not a cell format, must
// not be given to a new cell.
bool Usable(std::uint16_t xf, const XfTable& xfs) {
  return xf < xfs.isCellXf.size() && xfs.isCellXf[xf];
}

// The format a new cell takes: that of a formatted blank already there, of
// its row, of its column, or the default cell format.
std::uint16_t FormatFor(std::uint16_t col, const std::map<std::uint16_t, std::uint16_t>& blanks,
                        const TableRow& row, const SheetLayout& layout, const XfTable& xfs) {
  // The first usable format wins. One that is not usable is passed over, and the search goes on to
  // the next source.
  if (auto b = blanks.find(col); b != blanks.end() && Usable(b->second, xfs)) return b->second;
  if (row.hasRowRecord) {
    std::uint16_t flags = GetU16(row.rowRecord, 4 + 12);
    std::uint16_t xf = GetU16(row.rowRecord, 4 + 14) & 0x0FFF;
    // The row's format counts only when flag 0x0080 is set. The index is the low 12 bits of the
    // last field, hence the mask above.
    if ((flags & 0x0080) && Usable(xf, xfs)) return xf;
  }
  for (const ColumnFormat& c : layout.columns) {
    if (c.first <= col && col <= c.last && Usable(c.xf, xfs)) return c.xf;
  }
  // Returned unchecked, because AppendToSheet refuses a workbook whose format table lacks it.
  return kDefaultCellXf;
}

// The column range is left at 0 to 0 and filled in by FillRow or BuildTable. Flag 0x0080 is clear,
// so FormatFor does not take the format in the record for one of the row's own.
RowRecord DefaultRowRecord(std::uint16_t row, std::uint16_t height) {
  ByteWriter w;
  w.U16(rec::kRow).U16(kRowRecordSize - 4);
  w.U16(row).U16(0).U16(0).U16(height).U16(0).U16(0).U16(0x0100).U16(kDefaultCellXf);
  RowRecord out;
  std::copy(w.Out().begin(), w.Out().end(), out.begin());
  return out;
}

// Puts `values` into row `index`, which holds no values yet.
void FillRow(std::uint16_t index, const Row& values, SheetLayout& layout, const XfTable& xfs,
             SharedStrings& sst) {
  if (values.size() > kMaxColumns) throw FormatError("一行最多只能有 256 列");
  TableRow& row = layout.Row(index);
  auto blanks = BlankFormats(layout.PiecesOf(row));
  std::map<std::uint16_t, NewCell> cells;
  // Blanks go in first and values replace them by column. With blanks in columns 0 to 3 and the
  // values "a", empty and 5, the row becomes text, blank, number, blank.
  for (auto [col, xf] : blanks) cells[col] = {col, xf, NewCell::Blank, 0, 0};
  for (std::size_t c = 0; c < values.size(); ++c) {
    const CellValue& v = values[c];
    auto col = static_cast<std::uint16_t>(c);
    NewCell cell{col, FormatFor(col, blanks, row, layout, xfs), NewCell::Blank, 0, 0};
    if (v.kind == CellKind::Number) {
      // Checked before encoding, since reading such a number back would give the text #NUM! and
      // not a number.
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
  // A row without values or blanks writes nothing, yet AppendToSheet still gives it its row
  // number, so an empty row stays as a gap.
  if (cells.empty()) return;
  std::vector<NewCell> sorted;
  // The map hands the cells out by rising column, the order EncodeCells needs to find neighbouring
  // blanks.
  for (auto& [col, cell] : cells) sorted.push_back(cell);
  // The old blanks are now part of `written`. Keeping their pieces as well would put them into the
  // sheet twice.
  row.pieceCount = 0;
  row.written = EncodeCells(index, sorted);
  row.firstCol = sorted.front().col;
  row.lastCol = sorted.back().col;
  if (!row.hasRowRecord) row.rowRecord = DefaultRowRecord(index, layout.defaultRowHeight);
  row.hasRowRecord = true;
  // The ROW record holds the first column and the one after the last: cells in columns 2 to 5 give
  // 2 and 6. An existing record keeps its height and format.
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
    // A block without rows leaves nothing behind, not even a DBCELL. CountBlocks relies on this.
    if (count == 0) continue;
    std::size_t firstRow = out.size();
    for (std::size_t k = 0; k < count; ++k) {
      const TableRow& row = layout.rows[members[k]];
      RowRecord record = row.rowRecord;
      if (!row.hasRowRecord) {
        // Cells stored without a ROW record get one here, because the offsets in DBCELL count on a
        // record for each row of the block.
        record = DefaultRowRecord(static_cast<std::uint16_t>(members[k]), layout.defaultRowHeight);
        PutU16(record, 4 + 2, static_cast<std::uint16_t>(std::max(row.firstCol, 0)));
        PutU16(record, 4 + 4, static_cast<std::uint16_t>(row.lastCol + 1));
      }
      out.insert(out.end(), record.begin(), record.end());
    }
    ByteWriter db;
    db.U32(0);  // filled in below
    // The first offset counts from the end of the first ROW record, the later ones from the start
    // of the previous row's cells. With two rows of 14 cell bytes each, the cells begin at 40 and
    // 54: the offsets are 40 - 20 = 20 and 54 - 40 = 14.
    std::size_t previous = firstRow + kRowRecordSize;
    for (std::size_t k = 0; k < count; ++k) {
      db.U16(static_cast<std::uint16_t>(out.size() - previous));
      previous = out.size();
      layout.AppendCells(layout.rows[members[k]], out);
    }
    // The distance back from DBCELL to the block's first ROW record is known only now that the
    // cells are out. In the example above it is 68.
    PutU32(db.Out(), 0, static_cast<std::uint32_t>(out.size() - firstRow));
    dbCells.push_back(out.size());
    AppendRecord(out, rec::kDbCell, db.Out());
  }
  return dbCells;
}

std::vector<std::uint8_t> DimensionsData(const SheetLayout& layout) {
  // The starting values are an empty range, and firstRow still at kMaxRows after the loop means no
  // cells were found. Ends are stored one past the last: rows 0 to 9 and columns 0 to 3 give 0,
  // 10, 0, 4.
  std::size_t firstRow = kMaxRows, lastRow = 0, firstCol = kMaxColumns, lastCol = 0;
  for (std::size_t index = 0; index < layout.rows.size(); ++index) {
    const TableRow& row = layout.rows[index];
    if (row.firstCol < 0) continue;  // a ROW record without cells
    firstRow = std::min<std::size_t>(firstRow, index);
    lastRow = index;
    firstCol = std::min(firstCol, static_cast<std::size_t>(row.firstCol));
    lastCol = std::max(lastCol, static_cast<std::size_t>(row.lastCol));
  }
  ByteWriter w;
  if (firstRow < kMaxRows) {
    w.U32(static_cast<std::uint32_t>(firstRow)).U32(static_cast<std::uint32_t>(lastRow + 1));
    w.U16(static_cast<std::uint16_t>(firstCol)).U16(static_cast<std::uint16_t>(lastCol + 1));
  } else {
    w.U32(0).U32(0).U16(0).U16(0);
  }
  w.U16(0);
  return w.Out();
}

// INDEX: rows in the table and where DEFCOLWIDTH and each DBCELL lie.
std::vector<std::uint8_t> IndexData(const SheetLayout& layout, std::size_t defColWidthAt,
                                    const std::vector<std::size_t>& dbCells) {
  ByteWriter w;
  std::uint32_t first = 0, end = 0;
  for (std::size_t index = 0; index < layout.rows.size(); ++index) {
    if (layout.rows[index].Empty()) continue;
    // `end` is at least 1 once a row has been seen, so 0 marks the first. Unlike in DIMENSIONS, a
    // row with a ROW record but no cells counts here.
    if (end == 0) first = static_cast<std::uint32_t>(index);
    end = static_cast<std::uint32_t>(index + 1);
  }
  w.U32(0).U32(first).U32(end).U32(static_cast<std::uint32_t>(defColWidthAt));
  for (std::size_t at : dbCells) w.U32(static_cast<std::uint32_t>(at));
  return w.Out();
}

// Blocks holding at least one row, counted as BuildTable lays them out.
std::size_t CountBlocks(const SheetLayout& layout) {
  // Must agree with the number of DBCELL records BuildTable writes, as the INDEX is given its size
  // from this count before the table exists.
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
  std::size_t indexAt = 0;
  std::size_t defColWidthAt = 0;
  // Rows 0 to 99 without gaps make 4 blocks, so INDEX takes 16 + 4 * 4 = 32 bytes of data.
  std::size_t indexSize = kIndexFixedSize + 4 * CountBlocks(layout);
  auto reserveIndex = [&] {
    indexAt = out.size();
    // Holds the place with zeros. INDEX lies before the records it points at, so its contents are
    // known only after the table is written, but its size must be right from the start.
    AppendRecord(out, rec::kIndex, std::vector<std::uint8_t>(indexSize));
  };
  RecordCursor cursor(sheet);
  while (cursor.Position() < layout.tableBegin) {
    RecordView r = cursor.Next();
    if (r.type == rec::kIndex && r.offset == layout.indexAt && layout.hasIndex) {
      reserveIndex();
    } else if (r.type == rec::kDimensions && r.offset == layout.dimensionsAt) {
      AppendRecord(out, rec::kDimensions, DimensionsData(layout));
    } else {
      // Taken from the output, not from the sheet: an INDEX of a new size before it moves the
      // record.
      if (r.type == rec::kDefColWidth) defColWidthAt = out.size();
      AppendRecord(out, r.type, r.data);
    }
    // Excel looks for INDEX right behind BOF; a sheet without one gets one.
    if (r.offset == 0 && !layout.hasIndex) reserveIndex();
  }
  std::vector<std::size_t> dbCells = BuildTable(layout, out);
  // The records behind the table, EOF included, are copied as they are.
  out.insert(out.end(), sheet.begin() + static_cast<std::ptrdiff_t>(layout.tableEnd), sheet.end());
  auto index = IndexData(layout, defColWidthAt, dbCells);
  // Overwrites the zeros behind the 4-byte header. Both sizes come from the same rows, so the data
  // fits its place exactly.
  std::copy(index.begin(), index.end(), out.begin() + static_cast<std::ptrdiff_t>(indexAt + 4));
  return out;
}

// ---- the empty worksheet ----

std::vector<std::uint8_t> Le16(std::initializer_list<std::uint16_t> values) {
  ByteWriter w;
  for (std::uint16_t v : values) w.U16(v);
  return w.Out();
}

}  // namespace

// The result is a length counted from `begin`, not a position in the stream, and includes the
// closing EOF record.
std::size_t SubstreamLength(std::span<const std::uint8_t> stream, std::size_t begin) {
  if (begin >= stream.size()) throw FormatError(kDamaged);
  TopLevelRecords records(stream.subspan(begin));
  RecordView r;
  while (records.Next(r)) {
  }
  return records.Eof().End();
}

// Gives a changed copy of the first INDEX record and its offset; the sheet bytes stay as they are.
// Without an INDEX there is nothing to place and the result is empty. The pointers must be valid
// for a sheet that starts at basePosition.
std::optional<PlacedIndex> PlaceIndex(std::span<const std::uint8_t> bytes,
                                      std::size_t basePosition, std::size_t position) {
  TopLevelRecords records(bytes);
  RecordView r;
  while (records.Next(r)) {
    if (r.type != rec::kIndex) continue;
    if (r.data.size() < kIndexFixedSize || r.data.size() % 4 != 0) {
      throw FormatError("工作簿中含有无法安全保留的内容：工作表索引记录无法更新");
    }
    PlacedIndex placed{r.offset, {}};
    auto whole = WholeRecord(bytes, r);
    placed.record.assign(whole.begin(), whole.end());
    // File pointers are 32-bit; a stream past 4 GiB cannot be described.
    auto shift = static_cast<std::uint32_t>(position - basePosition);
    std::span<std::uint8_t> data = std::span(placed.record).subspan(4);
    // The fields before 12 are row numbers and must not be shifted. With base 0 and position 1000
    // a pointer of 500 becomes 1500. A move towards the front works too, because the unsigned sum
    // wraps: from 1000 to 400, a pointer of 1500 becomes 900.
    for (std::size_t at = 12; at < data.size(); at += 4) {
      std::uint32_t old = GetU32(data, at);
      if (at == 12 && old == 0) continue;  // no DEFCOLWIDTH pointer
      PutU32(data, at, old + shift);
    }
    return placed;
  }
  return std::nullopt;
}

bool IsWorksheet(std::span<const std::uint8_t> bytes) {
  TopLevelRecords records(bytes);
  ByteReader bof(records.Bof().data);
  std::uint16_t version = bof.U16();
  // A substream of another kind or BIFF version gives false, while bytes that do not begin with a
  // BOF throw in the constructor above.
  return version == kBiff8 && bof.U16() == kWorksheetType;
}

// Entry 0 of the result is row `first`, and the result ends at the last row with a value in the
// range. Cells are placed by their own row and column, so their order in the sheet does not
// matter.
std::vector<Row> ReadCells(std::span<const std::uint8_t> sheet, const SharedStrings& sst,
                           std::size_t first, std::size_t rowCount) {
  CellGrid grid(first, rowCount, sheet.size());
  TopLevelRecords records(sheet);
  std::optional<std::pair<std::uint16_t, std::uint16_t>> pendingText;  // formula awaiting STRING
  RecordView r;
  while (records.Next(r)) {
    Placement placement = PlacementOf(r.type);
    if (placement == Placement::Attached && r.type == rec::kString && pendingText) {
      // The text may run over into CONTINUE records, and those repeat the option byte, hence the
      // ContinuedReader.
      ContinuedReader in(WithContinues(r, records));
      std::size_t count = in.U16();
      bool highByte = (in.U8() & 0x01) != 0;
      grid.Set(pendingText->first, pendingText->second,
               CellValue::Text(Utf16ToUtf8(in.Chars(count, highByte))));
      pendingText.reset();
      continue;
    }
    if (placement != Placement::Cell) continue;
    // Another cell ends the wait: a STRING record after it must not land in the earlier formula's
    // cell.
    pendingText.reset();
    CellSpan span = DescribeCell(r);
    // Skips the decoding of cells outside the range. A formula there sets no pendingText, so its
    // STRING record is passed over as well.
    if (!grid.Holds(span.row)) continue;
    ByteReader in(r.data);
    // Passes row and column, which DescribeCell has read. The 2 bytes skipped in the cases below
    // are the cell's format; MULRK has one before each of its numbers.
    in.Skip(4);
    switch (r.type) {
      case rec::kNumber:
        in.Skip(2);
        grid.Set(span.row, span.firstCol, NumberValue(in.F64()));
        break;
      case rec::kRk:
        in.Skip(2);
        grid.Set(span.row, span.firstCol, NumberValue(DecodeRk(in.U32())));
        break;
      case rec::kMulRk:
        for (std::size_t c = span.firstCol; c <= span.lastCol; ++c) {
          in.Skip(2);
          grid.Set(span.row, c, NumberValue(DecodeRk(in.U32())));
        }
        break;
      case rec::kLabelSst:
        in.Skip(2);
        grid.Set(span.row, span.firstCol, SstValue(in.U32(), sst));
        break;
      case rec::kLabel:
      case rec::kRString:
        in.Skip(2);
        grid.Set(span.row, span.firstCol, CellValue::Text(Utf16ToUtf8(ReadXlString(in))));
        break;
      case rec::kBoolErr: {
        in.Skip(2);
        std::uint8_t value = in.U8();
        // The second byte tells whether the first is an error code or a truth value.
        grid.Set(span.row, span.firstCol, in.U8() ? ErrorValue(value) : BoolValue(value != 0));
        break;
      }
      case rec::kFormula: {
        in.Skip(2);
        FormulaResult result = ReadFormulaResult(in.Take(8));
        if (result.textFollows) {
          pendingText.emplace(span.row, span.firstCol);
          // Sets the cell now, so that it holds an empty text if no STRING record follows.
          grid.Set(span.row, span.firstCol, CellValue::Text(""));
        } else {
          grid.Set(span.row, span.firstCol, *result.value);
        }
        break;
      }
      default:
        break;  // blanks hold no value
    }
  }
  return grid.Take();
}

// Follows the same rule as usedRows in ReadLayout but needs no layout, and does not check how the
// table is arranged.
std::size_t CountUsedRows(std::span<const std::uint8_t> sheet) {
  std::size_t used = 0;
  TopLevelRecords records(sheet);
  RecordView r;
  while (records.Next(r)) {
    if (PlacementOf(r.type) != Placement::Cell) continue;
    CellSpan span = DescribeCell(r);
    if (span.hasValue) used = std::max<std::size_t>(used, span.row + 1u);
  }
  return used;
}

AppendedSheet AppendToSheet(std::span<const std::uint8_t> sheet, const std::vector<Row>& rows,
                            const XfTable& xfs, SharedStrings& sst, std::string_view sheetName) {
  // Comes first because FormatFor falls back on this format without a check.
  if (!Usable(kDefaultCellXf, xfs)) {
    throw FormatError("工作簿中含有无法安全保留的内容：缺少默认的单元格格式");
  }
  SheetLayout layout = ReadLayout(sheet);
  // Checked before a row is filled: it keeps the row numbers below within 16 bits, so the cast
  // cannot wrap.
  if (layout.usedRows + rows.size() > kMaxRows) {
    throw FormatError("工作表 " + std::string(sheetName) + " 已达到 65536 行上限");
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Filling adds texts to `sst` as it goes. When a later row is refused, those of the earlier
    // rows remain there.
    FillRow(static_cast<std::uint16_t>(layout.usedRows + i), rows[i], layout, xfs, sst);
  }
  // Filling rows leaves usedRows alone, so this is still the count from before the append and the
  // index of the first new row.
  std::size_t usedBefore = layout.usedRows;
  return {RebuildSheet(sheet, layout), usedBefore};
}

// Ready for AppendToSheet: DIMENSIONS is there, as ReadLayout demands, and INDEX lies right behind
// BOF with its fixed part alone. That part is zero, so PlaceIndex finds no DEFCOLWIDTH position to
// shift until the sheet has been rebuilt.
std::vector<std::uint8_t> EmptyWorksheet(bool selected) {
  // clang-format off
  const std::vector<FixedRecord> records = {
      {rec::kBof, Le16({kBiff8, kWorksheetType, 0x0DBB, 0x07CC, 0, 0, 6, 0})},
      {rec::kIndex, std::vector<std::uint8_t>(kIndexFixedSize)},
      {0x000D, Le16({1})},                       // CALCMODE: automatic
      {0x000C, Le16({100})},                     // CALCCOUNT
      {0x000F, Le16({1})},                       // REFMODE: A1
      {0x0011, Le16({0})},                       // ITERATION: off
      {0x0010, Le16({0xA9FC, 0xD2F1, 0x624D, 0x3F50})},  // DELTA: 0.001
      {0x005F, Le16({1})},                       // SAVERECALC
      {0x002A, Le16({0})},                       // PRINTHEADERS
      {0x002B, Le16({0})},                       // PRINTGRIDLINES
      {0x0082, Le16({1})},                       // GRIDSET
      {0x0080, Le16({0, 0, 0, 0})},              // GUTS
      {rec::kDefaultRowHeight, Le16({0, 0x00FF})},
      {0x0081, Le16({0x04C1})},                  // WSBOOL
      {0x0083, Le16({0})},                       // HCENTER
      {0x0084, Le16({0})},                       // VCENTER
      {rec::kDefColWidth, Le16({8})},
      {rec::kDimensions, Le16({0, 0, 0, 0, 0, 0, 0})},
      // WINDOW2: gridlines, headers, zeros, outline symbols; the first sheet
      // is the selected one.
      {0x023E, Le16({static_cast<std::uint16_t>(selected ? 0x06B6 : 0x00B6), 0, 0, 0x40, 0, 0, 0, 0, 0})},
      {rec::kEof, {}},
  };
  // clang-format on
  std::vector<std::uint8_t> out;
  for (const FixedRecord& r : records) Emit(out, r);
  return out;
}

}  // namespace xls
