#include "store/xls/sheet_layout.h"

namespace xls {

const TableRow RowTable::kNoRow;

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

// The walk over the sheet's records, record by record, in the order they
// lie; it may skip row blocks between two records it is given.
class TableWalk {
 public:
  explicit TableWalk(std::span<const std::uint8_t> sheet) : sheet_(sheet) {}
  SheetLayout& Layout() { return layout_; }
  bool InTable() const { return state_ == Inside; }

  void Visit(const RecordView& r) {
    Placement placement = PlacementOf(r.type);
    if (placement == Placement::Other || (placement == Placement::Attached && current_ < 0)) {
      if (state_ == Inside) {
        state_ = After;
        layout_.tableEnd = r.offset;
      }
      current_ = -1;
      if (placement == Placement::Attached && r.type != rec::kContinue)
        throw FormatError(kUnsafeTable);
      ReadLayoutRecord(r, layout_);
      return;
    }
    if (state_ == After) throw FormatError(kUnsafeTable);
    if (state_ == Before) {
      // The table is rebuilt after DIMENSIONS; it must already lie there.
      if (!layout_.hasDimensions) throw FormatError(kUnsafeTable);
      state_ = Inside;
      layout_.tableBegin = r.offset;
    }
    if (placement == Placement::RowHead) {
      if (r.data.size() != kRowRecordSize - 4) throw FormatError(kUnsafeTable);
      TableRow& row = layout_.Row(GetU16(r.data, 0));
      if (row.hasRowRecord) throw FormatError(kUnsafeTable);
      auto whole = WholeRecord(sheet_, r);
      std::copy(whole.begin(), whole.end(), row.rowRecord.begin());
      row.hasRowRecord = true;
      row.rowRecordAt = r.offset;
      current_ = -1;
    } else if (placement == Placement::Cell) {
      const CellSpan span = DescribeCell(r);
      current_ = span.row;
      layout_.Row(span.row).Cover(span.firstCol, span.lastCol);
      layout_.Store(span.row, WholeRecord(sheet_, r));
      if (span.hasValue) layout_.usedRows = std::max<std::size_t>(layout_.usedRows, span.row + 1u);
    } else if (placement == Placement::Attached) {
      layout_.Store(static_cast<std::uint16_t>(current_), WholeRecord(sheet_, r));
    } else {
      current_ = -1;
      layout_.dbCells.push_back(r.offset);
    }
  }

  // Row blocks passed over unread: only their DBCELLs are noted, for the
  // INDEX written again.
  void Skip(std::span<const std::size_t> dbCells) {
    layout_.dbCells.insert(layout_.dbCells.end(), dbCells.begin(), dbCells.end());
  }

  SheetLayout Finish(const TopLevelRecords& records) {
    // The sheet was cut from the stream where the next one begins: nothing
    // may lie between its EOF and that.
    if (records.Eof().End() != sheet_.size()) throw FormatError(kUnreferenced);
    if (state_ == Inside) layout_.tableEnd = records.Eof().offset;
    layout_.IndexPieces();
    if (!layout_.hasDimensions) throw FormatError(kUnsafeTable);
    if (state_ == Before) {
      RecordCursor at(sheet_, layout_.dimensionsAt);
      layout_.tableBegin = layout_.tableEnd = at.Next().End();
    }
    return std::move(layout_);
  }

 private:
  std::span<const std::uint8_t> sheet_;
  SheetLayout layout_;
  enum { Before, Inside, After } state_ = Before;
  // Row of the last cell, for attached records, or -1.
  int current_ = -1;
};

// A row block as its DBCELL tells it: where it begins and ends, and the
// rows and columns of its ROW records.
struct IndexedBlock {
  std::size_t begin = 0;
  std::size_t dbCellAt = 0;
  std::size_t end = 0;
  std::uint16_t firstRow = 0;
  std::uint16_t lastRow = 0;
  int firstCol = -1;
  int lastCol = -1;
};

// The blocks lie kilobytes apart, too far apart for the processor to see
// the next one coming: the DBCELL a few blocks ahead, and the ROW records
// of the block that follows it, are asked for before they are read.
constexpr std::size_t kBlocksAhead = 4;
constexpr std::size_t kCacheLine = 64;
void PrefetchBlock(std::span<const std::uint8_t> sheet, std::span<const std::uint8_t> index,
                   std::size_t slot, std::size_t basePosition) {
  if (slot + 4 > index.size()) return;
  const std::size_t pointer = GetU32(index, slot);
  if (pointer < basePosition) return;
  const std::size_t at = pointer - basePosition;
  const std::size_t end = std::min(sheet.size(), at + kCacheLine + kRowsPerBlock * kRowRecordSize);
  for (std::size_t line = at; line < end; line += kCacheLine) __builtin_prefetch(sheet.data() + line);
}

// The blocks the INDEX at `indexAt` points at, when each pointer lies in
// the sheet at a DBCELL whose block starts with its ROW records, each
// block right behind the one before and its rows after that one's.
std::optional<std::vector<IndexedBlock>> IndexedBlocks(std::span<const std::uint8_t> sheet,
                                                       std::size_t indexAt,
                                                       std::size_t basePosition) {
  const RecordView index = RecordCursor(sheet, indexAt).Next();
  if (index.data.size() < kIndexFixedSize || index.data.size() % 4 != 0) return std::nullopt;
  std::vector<IndexedBlock> blocks;
  int previousRow = -1;
  for (std::size_t slot = kIndexFixedSize; slot < index.data.size(); slot += 4) {
    PrefetchBlock(sheet, index.data, slot + 4 * kBlocksAhead, basePosition);
    const std::size_t pointer = GetU32(index.data, slot);
    if (pointer < basePosition || pointer - basePosition >= sheet.size()) return std::nullopt;
    IndexedBlock block;
    block.dbCellAt = pointer - basePosition;
    if (sheet.size() - block.dbCellAt < kRecordHeaderSize) return std::nullopt;
    const RecordView dbCell = RecordCursor(sheet, block.dbCellAt).Next();
    if (dbCell.type != rec::kDbCell || dbCell.data.size() < 6 || dbCell.data.size() % 2 != 0)
      return std::nullopt;
    const std::size_t back = GetU32(dbCell.data, 0);
    const std::size_t rowCount = (dbCell.data.size() - 4) / 2;
    if (back > block.dbCellAt || back < rowCount * kRowRecordSize) return std::nullopt;
    block.begin = block.dbCellAt - back;
    block.end = dbCell.End();
    if (!blocks.empty() && block.begin != blocks.back().end) return std::nullopt;
    // Every ROW record has the same size, so each one's place is known
    // without reading the one before: the reads need not wait on each other.
    for (std::size_t k = 0; k < rowCount; ++k) {
      const RecordView row = RecordCursor(sheet, block.begin + k * kRowRecordSize).Next();
      if (row.type != rec::kRow || row.data.size() != kRowRecordSize - 4) return std::nullopt;
      const std::uint16_t number = GetU16(row.data, 0);
      if (number <= previousRow) return std::nullopt;
      previousRow = number;
      if (k == 0) block.firstRow = number;
      block.lastRow = number;
      const std::uint16_t firstCol = GetU16(row.data, 2), colEnd = GetU16(row.data, 4);
      if (colEnd > kMaxColumns) return std::nullopt;
      if (colEnd > firstCol) {
        block.firstCol = block.firstCol < 0 ? firstCol : std::min<int>(block.firstCol, firstCol);
        block.lastCol = std::max<int>(block.lastCol, colEnd - 1);
      }
    }
    blocks.push_back(block);
  }
  return blocks;
}

// The sheet walked up to its first block's DBCELL and from block `tail`
// on, the blocks between left unread; none when what was walked does not
// vouch for the unread ones.
std::optional<SheetLayout> WalkAround(std::span<const std::uint8_t> sheet,
                                      std::span<const IndexedBlock> blocks, std::size_t tail) {
  TableWalk walk(sheet);
  TopLevelRecords head(sheet);
  RecordView r;
  while (head.Next(r) && r.offset < blocks.front().end) walk.Visit(r);
  if (r.offset != blocks.front().end || !walk.InTable()) return std::nullopt;
  if (walk.Layout().dbCells != std::vector<std::size_t>{blocks.front().dbCellAt})
    return std::nullopt;
  const std::span<const IndexedBlock> unread = blocks.subspan(1, tail - 1);
  std::vector<std::size_t> unreadDbCells;
  SheetLayout& layout = walk.Layout();
  for (const IndexedBlock& block : unread) {
    unreadDbCells.push_back(block.dbCellAt);
    if (block.firstCol < 0) continue;
    layout.unreadFirstCol =
        layout.unreadFirstCol < 0 ? block.firstCol : std::min(layout.unreadFirstCol, block.firstCol);
    layout.unreadLastCol = std::max(layout.unreadLastCol, block.lastCol);
  }
  layout.unreadBegin = unread.front().begin;
  layout.unreadEnd = unread.back().end;
  // The rows walked first must lie before the unread ones.
  if (layout.rows.size() > unread.front().firstRow) return std::nullopt;
  walk.Skip(unreadDbCells);
  TopLevelRecords rest(sheet, blocks[tail].begin);
  while (rest.Next(r)) {
    const Placement placement = PlacementOf(r.type);
    const bool ofARow = placement == Placement::Cell || placement == Placement::RowHead;
    if (ofARow && (r.data.size() < 2 || GetU16(r.data, 0) <= unread.back().lastRow))
      return std::nullopt;
    walk.Visit(r);
  }
  SheetLayout done = walk.Finish(rest);
  // The last used row must lie behind the unread blocks, and the new rows
  // must join a block behind them.
  if (done.usedRows <= unread.back().lastRow + 1u) return std::nullopt;
  const std::optional<TableCut> cut = KeptBlocks(sheet, done, done.usedRows);
  if (!cut || cut->keepEnd < done.unreadEnd) return std::nullopt;
  // What the old DIMENSIONS says must hold the unread rows.
  const RecordView dimensions = RecordCursor(sheet, done.dimensionsAt).Next();
  if (dimensions.data.size() < 12 || GetU32(dimensions.data, 4) <= unread.back().lastRow)
    return std::nullopt;
  return done;
}

// Walking the first block and the last ones, the last used row sought in
// the last block or else in the one before.
constexpr std::size_t kTailBlocksTried = 2;

std::optional<SheetLayout> ScanThroughIndex(std::span<const std::uint8_t> sheet,
                                            std::size_t basePosition) {
  std::optional<std::size_t> indexAt;
  TopLevelRecords records(sheet);
  RecordView r;
  while (records.Next(r) && PlacementOf(r.type) == Placement::Other) {
    if (r.type == rec::kIndex) {
      indexAt = r.offset;
      break;
    }
  }
  if (!indexAt) return std::nullopt;
  const std::optional<std::vector<IndexedBlock>> blocks =
      IndexedBlocks(sheet, *indexAt, basePosition);
  if (!blocks) return std::nullopt;
  for (std::size_t tried = 0; tried < kTailBlocksTried; ++tried) {
    // At least one block between the first and the tail goes unread.
    if (blocks->size() < tried + 3) return std::nullopt;
    if (auto layout = WalkAround(sheet, *blocks, blocks->size() - 1 - tried)) return layout;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TableCut> KeptBlocks(std::span<const std::uint8_t> sheet, const SheetLayout& layout,
                                   std::size_t firstNewRow) {
  const std::size_t fromRow = firstNewRow / kRowsPerBlock * kRowsPerBlock;
  // Unread rows all lie before the rows walked behind them.
  std::size_t keptEnd = layout.HasUnread() ? layout.unreadEnd : layout.tableBegin;
  std::size_t laterBegin = layout.tableEnd;  // of the first record of a later row
  for (const std::uint16_t index : layout.rows.Touched()) {
    const auto extent = layout.Extent(layout.rows[index], sheet);
    if (!extent) continue;  // no record in the sheet
    if (index < fromRow) {
      keptEnd = std::max(keptEnd, extent->second);
    } else {
      laterBegin = std::min(laterBegin, extent->first);
    }
  }
  if (keptEnd == layout.tableBegin) return TableCut{fromRow, layout.tableBegin};
  for (auto at = layout.dbCells.rbegin(); at != layout.dbCells.rend(); ++at) {
    RecordCursor cursor(sheet, *at);
    const std::size_t end = cursor.Next().End();
    if (end <= laterBegin && end >= keptEnd) return TableCut{fromRow, end};
  }
  return std::nullopt;
}

SheetLayout ScanWholeSheet(std::span<const std::uint8_t> sheet) {
  TableWalk walk(sheet);
  TopLevelRecords records(sheet);
  RecordView r;
  while (records.Next(r)) walk.Visit(r);
  return walk.Finish(records);
}

SheetLayout ScanSheet(std::span<const std::uint8_t> sheet, std::size_t basePosition) {
  try {
    if (auto layout = ScanThroughIndex(sheet, basePosition)) return std::move(*layout);
  } catch (const FormatError&) {
    // What the whole walk makes of the sheet is what counts.
  }
  return ScanWholeSheet(sheet);
}

}  // namespace xls
