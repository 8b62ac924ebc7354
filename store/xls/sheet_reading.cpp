// Reading a sheet: its INDEX placed elsewhere, and its cells.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "store/xls/sheet_layout.h"
#include "store/xls/text.h"
#include "store/xls/worksheet.h"

namespace xls {

namespace {

CellValue NumberValue(double v) {
  // A stored infinity or NaN shows as an error in the spreadsheet programs.
  return std::isfinite(v) ? CellValue::Number(v) : CellValue::Text("#NUM!");
}

CellValue ErrorValue(std::uint8_t code) {
  static const std::map<std::uint8_t, const char*> kErrors = {
      {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
      {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"}};
  auto found = kErrors.find(code);
  return CellValue::Text(found != kErrors.end() ? found->second : "#N/A");
}

CellValue BoolValue(bool v) { return CellValue::Text(v ? "TRUE" : "FALSE"); }

CellValue SstValue(std::uint32_t index, const SharedStrings& sst) {
  if (index >= sst.Size()) throw FormatError(kDamaged);
  return CellValue::Text(Utf16ToUtf8(sst.At(index).text));
}

// Rows first ... first + count - 1 of a sheet; cells elsewhere are passed
// over. Rows are dense, so one cell far to the right costs a whole row: a
// small file of such cells could claim hundreds of megabytes. The rows may
// hold a million cells, or four per byte of the sheet when that is more.
class CellGrid {
 public:
  // Every column, or only `column`, which then stands first in each row.
  CellGrid(std::size_t first, std::size_t count, std::size_t sheetBytes,
           std::optional<std::size_t> column = std::nullopt)
      : first_(first), count_(count), column_(column), budget_(std::max<std::size_t>(1 << 20, 4 * sheetBytes)) {}
  bool Holds(std::size_t row) const { return row >= first_ && row - first_ < count_; }
  bool HoldsAnyOf(std::size_t firstCol, std::size_t lastCol) const {
    return !column_ || (*column_ >= firstCol && *column_ <= lastCol);
  }
  void Set(std::size_t row, std::size_t col, CellValue v) {
    if (!Holds(row) || !HoldsAnyOf(col, col)) return;
    if (column_) col = 0;
    row -= first_;
    if (rows_.size() <= row) rows_.resize(row + 1);
    if (rows_[row].size() <= col) {
      cells_ += col + 1 - rows_[row].size();
      if (cells_ > budget_) {
        throw FormatError("工作表中的单元格过于分散，读取所需的内存与文件大小不相称，无法读取");
      }
      rows_[row].resize(col + 1);
    }
    rows_[row][col] = std::move(v);
  }
  std::vector<Row> Take() { return std::move(rows_); }

 private:
  std::size_t first_;
  std::size_t count_;
  std::optional<std::size_t> column_;
  std::size_t budget_;
  std::size_t cells_ = 0;
  std::vector<Row> rows_;
};

// The data of a record and of the CONTINUE records right behind it.
template <class Records>
std::vector<std::span<const std::uint8_t>> WithContinues(const RecordView& first, Records records) {
  std::vector<std::span<const std::uint8_t>> chunks{first.data};
  RecordView next;
  while (records.Next(next) && next.type == rec::kContinue) chunks.push_back(next.data);
  return chunks;
}

// The value a formula shows: a number, or a marker for a text that follows
// in a STRING record.
struct FormulaResult {
  std::optional<CellValue> value;
  bool textFollows = false;
};

FormulaResult ReadFormulaResult(std::span<const std::uint8_t> cached) {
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

}  // namespace

std::vector<std::uint8_t> ShiftedIndex(std::span<const std::uint8_t> record, std::size_t shift) {
  std::vector<std::uint8_t> placed(record.begin(), record.end());
  std::span<std::uint8_t> data = std::span(placed).subspan(kRecordHeaderSize);
  if (data.size() < kIndexFixedSize || data.size() % 4 != 0) {
    throw FormatError("工作簿中含有无法安全保留的内容：工作表索引记录无法更新");
  }
  // File pointers are 32-bit; a stream past 4 GiB cannot be described.
  for (std::size_t at = 12; at < data.size(); at += 4) {
    std::uint32_t old = GetU32(data, at);
    if (at == 12 && old == 0) continue;  // no DEFCOLWIDTH pointer
    PutU32(data, at, old + static_cast<std::uint32_t>(shift));
  }
  return placed;
}

std::optional<PlacedIndex> PlaceIndex(std::span<const std::uint8_t> bytes, std::size_t basePosition,
                                      std::size_t position) {
  TopLevelRecords records(bytes);
  RecordView r;
  while (records.Next(r)) {
    if (r.type != rec::kIndex) continue;
    return PlacedIndex{r.offset, ShiftedIndex(WholeRecord(bytes, r), position - basePosition)};
  }
  return std::nullopt;
}

bool IsWorksheet(std::span<const std::uint8_t> bytes) {
  TopLevelRecords records(bytes);
  ByteReader bof(records.Bof().data);
  std::uint16_t version = bof.U16();
  return version == kBiff8 && bof.U16() == kWorksheetType;
}

namespace {

// The cells of the records into the grid; `records` gives them in order
// as a sheet holds them, each formula before its STRING.
template <class Records>
std::vector<Row> ReadCellRecords(Records records, const SharedStrings& sst, CellGrid grid) {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> pendingText;  // formula awaiting STRING
  RecordView r;
  while (records.Next(r)) {
    Placement placement = PlacementOf(r.type);
    if (placement == Placement::Attached && r.type == rec::kString && pendingText) {
      ContinuedReader in(WithContinues(r, records));
      std::size_t count = in.U16();
      bool highByte = (in.U8() & 0x01) != 0;
      grid.Set(pendingText->first, pendingText->second,
               CellValue::Text(Utf16ToUtf8(in.Chars(count, highByte))));
      pendingText.reset();
      continue;
    }
    if (placement != Placement::Cell) continue;
    pendingText.reset();
    CellSpan span = DescribeCell(r);
    if (!grid.Holds(span.row) || !grid.HoldsAnyOf(span.firstCol, span.lastCol)) continue;
    ByteReader in(r.data);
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
        grid.Set(span.row, span.firstCol, in.U8() ? ErrorValue(value) : BoolValue(value != 0));
        break;
      }
      case rec::kFormula: {
        in.Skip(2);
        FormulaResult result = ReadFormulaResult(in.Take(8));
        if (result.textFollows) {
          pendingText.emplace(span.row, span.firstCol);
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

// The records of one row of a sheet's table, piece after piece.
class RowRecords {
 public:
  explicit RowRecords(std::span<const StoredCells> pieces) : pieces_(pieces), cursor_({}) {}
  bool Next(RecordView& out) {
    while (cursor_.AtEnd()) {
      if (next_ == pieces_.size()) return false;
      cursor_ = RecordCursor(pieces_[next_++].bytes);
    }
    out = cursor_.Next();
    return true;
  }

 private:
  std::span<const StoredCells> pieces_;
  std::size_t next_ = 0;
  RecordCursor cursor_;
};

}  // namespace

std::vector<Row> ReadCells(std::span<const std::uint8_t> sheet, const SharedStrings& sst,
                           std::size_t first, std::size_t rowCount) {
  return ReadCellRecords(TopLevelRecords(sheet), sst, CellGrid(first, rowCount, sheet.size()));
}

std::vector<CellValue> ReadColumnCells(std::span<const std::uint8_t> sheet, const SharedStrings& sst,
                                       std::size_t column) {
  std::vector<Row> rows =
      ReadCellRecords(TopLevelRecords(sheet), sst, CellGrid(0, kMaxRows, sheet.size(), column));
  std::vector<CellValue> cells;
  cells.reserve(rows.size());
  for (Row& row : rows) cells.push_back(row.empty() ? CellValue{} : std::move(row.front()));
  return cells;
}

Row ReadTableRow(const SheetLayout& layout, std::size_t index, const SharedStrings& sst) {
  if (index >= layout.rows.size()) return {};
  const std::span<const StoredCells> pieces = layout.PiecesOf(layout.rows[index]);
  std::size_t bytes = 0;
  for (const StoredCells& piece : pieces) bytes += piece.bytes.size();
  std::vector<Row> rows = ReadCellRecords(RowRecords(pieces), sst, CellGrid(index, 1, bytes));
  return rows.empty() ? Row{} : std::move(rows.front());
}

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

}  // namespace xls
