// A new sheet written row by row: the same records, byte for byte, as an
// empty sheet that its header and then its rows are appended to.
#include "store/xls/table_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "store/xls/text.h"

namespace xls {

namespace {

// The table is held in pieces of about this size, so that it never lies
// twice in memory while a growing buffer is copied.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
// The cells of a row block at most: 32 full rows of the largest cell
// record (a row of more columns is refused before it is encoded).
constexpr std::size_t kLargestBlockCells = kRowsPerBlock * kMaxColumns * kLargestCellRecord;
// A row block at most: its ROW records, its cells and its DBCELL.
constexpr std::size_t kLargestBlock =
    kRowsPerBlock * kRowRecordSize + kLargestBlockCells + kRecordHeaderSize + 4 + 2 * kRowsPerBlock;

}  // namespace

TableSheet::TableSheet(Globals globals, std::size_t sheetIndex, std::string_view name, const Row& header,
                       const std::vector<std::string>& numberFormats, const SheetLook& look)
    : globals_(std::move(globals)),
      sheetIndex_(sheetIndex),
      utf8Name_(name),
      name_(Utf8ToUtf16(name)),
      selected_(sheetIndex == 0),
      look_(look),
      sstHeldTexts_(globals_.sst.Size() > 0),
      blockCells_(kLargestBlockCells) {
  columns_.resize(std::max(header.size(), numberFormats.size()));
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (c < header.size() && header[c].kind == CellKind::Text) columns_[c].header = Utf8ToUtf16(header[c].text);
    if (c < numberFormats.size()) columns_[c].numberFormat = Utf8ToUtf16(numberFormats[c]);
    columns_[c].xf = CellFormatFor(globals_, columns_[c].numberFormat);
  }
  // The formats the sheet gives its places: those of its columns, and the
  // row height of new rows, read from the sheet as an append reads them.
  const std::vector<std::uint8_t> empty = EmptyWorksheet(selected_, columns_, look_);
  const SheetLayout layout = ScanSheet(empty, 0);
  newRow_ = DefaultRowRecord(0, layout.defaultRowHeight);
  for (const ColumnFormat& c : layout.columns) {
    if (!IsUsableCellXf(c.xf, globals_.xfs)) continue;
    for (std::size_t col = c.first; col <= c.last && col < kMaxColumns; ++col) {
      if (!placeXfs_[col]) placeXfs_[col] = c.xf;
    }
  }
  if (!IsUsableCellXf(kDefaultCellXf, globals_.xfs)) {
    throw FormatError("工作簿中含有无法安全保留的内容：缺少默认的单元格格式");
  }
  // The rows go below the header, or from the top when it holds nothing.
  if (!EncodeRow(header, {})) rows_ = 0;
  headerRows_ = rows_;
  AddBoundSheet(globals_, name_);
  if (look_.printedAsTable) AddPrintTitles(globals_, sheetIndex_);
}

std::uint16_t TableSheet::CellFormat(std::size_t column, const std::string& code) {
  std::pair<std::string, std::uint16_t>& last = lastFormats_[column];
  return last.first == code ? last.second : OtherCellFormat(last, code);
}

std::uint16_t TableSheet::OtherCellFormat(std::pair<std::string, std::uint16_t>& last, const std::string& code) {
  const auto known = formats_.find(code);
  const std::uint16_t xf = known != formats_.end() ? known->second : CellFormatFor(globals_, Utf8ToUtf16(code));
  formats_.emplace(code, xf);
  last = {code, xf};
  return xf;
}

void TableSheet::AddRow(const Row& values, const std::vector<std::string>& numberFormats) {
  if (refusal_) throw FormatError(*refusal_);
  try {
    if (rows_ >= kMaxRows) throw FormatError("工作表 " + utf8Name_ + " 已达到 65536 行上限");
    EncodeRow(values, numberFormats);
  } catch (const FormatError& refused) {
    // A refused row may have left some of its cells behind: the table
    // cannot go on.
    refusal_ = refused.what();
    throw;
  }
}

// The text's length and its first and last eight bytes (four, or all, of
// a shorter text's), mixed: enough to tell a column's few texts apart;
// equal texts still decide.
std::size_t TableSheet::ColumnTexts::SlotOf(const std::string& utf8) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (utf8.size() >= 8) {
    std::memcpy(&head, utf8.data(), 8);
    std::memcpy(&tail, utf8.data() + utf8.size() - 8, 8);
  } else if (utf8.size() >= 4) {
    std::memcpy(&head, utf8.data(), 4);
    std::memcpy(&tail, utf8.data() + utf8.size() - 4, 4);
  } else {
    for (const char c : utf8) head = head << 8 | static_cast<unsigned char>(c);
  }
  const std::uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15u) ^ utf8.size()) * 0xBF58476D1CE4E5B9u;
  return static_cast<std::size_t>(mixed >> (64 - kSlotBits));
}

const TableSheet::TextIndex* TableSheet::ColumnTexts::Find(const std::string& utf8) const {
  if (count_ > kMostTexts) return last_ != nullptr && last_->first == utf8 ? last_ : nullptr;
  for (std::size_t slot = SlotOf(utf8); slots_[slot] != nullptr; slot = (slot + 1) % kSlots) {
    if (slots_[slot]->first == utf8) return slots_[slot];
  }
  return nullptr;
}

void TableSheet::ColumnTexts::Remember(const TextIndex& text) {
  last_ = &text;
  if (count_ > kMostTexts) return;
  // One more than the table keeps marks the column as one of many texts.
  if (++count_ > kMostTexts) return;
  std::size_t slot = SlotOf(text.first);
  while (slots_[slot] != nullptr) slot = (slot + 1) % kSlots;
  slots_[slot] = &text;
}

std::uint32_t TableSheet::SharedStringOf(std::size_t column, const std::string& utf8) {
  if (columnTexts_.size() <= column) columnTexts_.resize(column + 1);
  ColumnTexts& texts = columnTexts_[column];
  if (const TextIndex* known = texts.Find(utf8)) {
    globals_.sst.CountReference();
    return known->second;
  }
  const TextIndex& text = ReferencedText(utf8);
  texts.Remember(text);
  return text.second;
}

const TableSheet::TextIndex& TableSheet::ReferencedText(const std::string& utf8) {
  // One hash for a text seen before and for a new one alike.
  const auto [entry, isNew] = sstIndexOfText_.try_emplace(utf8, 0);
  if (!isNew) {
    globals_.sst.CountReference();
    return *entry;
  }
  try {
    std::u16string text = Utf8ToUtf16(utf8);
    if (text.size() > kMaxTextLength) throw FormatError("文本超过 32767 个字符，无法写入工作簿");
    entry->second = sstHeldTexts_ ? globals_.sst.Reference(std::move(text)) : globals_.sst.AddNew(std::move(text));
  } catch (...) {
    sstIndexOfText_.erase(entry);
    throw;
  }
  return *entry;
}

bool TableSheet::EncodeRow(const Row& values, const std::vector<std::string>& numberFormats) {
  if (values.size() > kMaxColumns) throw FormatError("一行最多只能有 256 列");
  const auto index = static_cast<std::uint16_t>(rows_);
  if (!blockRows_.empty() && blockRows_.front().index / kRowsPerBlock != index / kRowsPerBlock) FlushBlock();
  BlockRow row{index, 0, 0, blockCellsEnd_};
  bool any = false;
  CellBytes w(blockCells_.data() + blockCellsEnd_);
  if (lastFormats_.size() < numberFormats.size()) lastFormats_.resize(numberFormats.size());
  for (std::size_t c = 0; c < values.size(); ++c) {
    const CellValue& v = values[c];
    const auto col = static_cast<std::uint16_t>(c);
    const std::uint16_t ownXf = c < numberFormats.size() && !numberFormats[c].empty() ? CellFormat(c, numberFormats[c]) : kPlaceXf;
    const std::uint16_t xf =
        ownXf != kPlaceXf && IsUsableCellXf(ownXf, globals_.xfs) ? ownXf : placeXfs_[col].value_or(kDefaultCellXf);
    if (v.kind == CellKind::Number) {
      if (!std::isfinite(v.number)) throw FormatError("数值不是有限的数，无法写入工作簿");
      PutNumberCell(w, index, col, xf, v.number);
    } else if (v.kind == CellKind::Text && !v.text.empty()) {
      // An empty text is an empty cell: zero-length strings upset readers.
      PutTextCell(w, index, col, xf, SharedStringOf(c, v.text));
    } else {
      continue;
    }
    if (!any) row.firstCol = col;
    row.lastCol = col;
    any = true;
  }
  blockCellsEnd_ = static_cast<std::size_t>(w.End() - blockCells_.data());
  ++rows_;
  if (!any) return false;
  blockRows_.push_back(row);
  firstRow_ = std::min<std::size_t>(firstRow_, index);
  lastRow_ = std::max<std::size_t>(lastRow_, index);
  firstCol_ = std::min<std::size_t>(firstCol_, row.firstCol);
  lastCol_ = std::max<std::size_t>(lastCol_, row.lastCol);
  return true;
}

std::vector<std::uint8_t>& TableSheet::Chunk() {
  if (table_.empty() || table_.back().size() >= kChunkBytes) {
    if (!table_.empty()) chunkAt_ += table_.back().size();
    table_.emplace_back().reserve(kChunkBytes + kLargestBlock);
  }
  return table_.back();
}

// A row block: the ROW records, then the cells row by row, then a DBCELL
// pointing back at both.
void TableSheet::FlushBlock() {
  if (blockRows_.empty()) return;
  std::vector<std::uint8_t>& out = Chunk();
  const std::size_t firstRowAt = out.size();
  for (const BlockRow& row : blockRows_) {
    RowRecord record = newRow_;
    PutU16(record, 4, row.index);
    PutU16(record, 4 + 2, row.firstCol);
    PutU16(record, 4 + 4, static_cast<std::uint16_t>(row.lastCol + 1));
    out.insert(out.end(), record.begin(), record.end());
  }
  std::array<std::uint16_t, kRowsPerBlock> cellOffsets{};
  std::size_t previous = firstRowAt + kRowRecordSize;
  for (std::size_t k = 0; k < blockRows_.size(); ++k) {
    cellOffsets[k] = static_cast<std::uint16_t>(out.size() - previous);
    previous = out.size();
    const std::size_t end = k + 1 < blockRows_.size() ? blockRows_[k + 1].cellsAt : blockCellsEnd_;
    out.insert(out.end(), blockCells_.begin() + static_cast<std::ptrdiff_t>(blockRows_[k].cellsAt),
               blockCells_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  const auto toDbCell = static_cast<std::uint32_t>(out.size() - firstRowAt);
  dbCells_.push_back(chunkAt_ + out.size());
  RecordWriter w(out);
  w.Begin(rec::kDbCell).U32(toDbCell);
  for (std::size_t k = 0; k < blockRows_.size(); ++k) w.U16(cellOffsets[k]);
  w.Commit();
  blockRows_.clear();
  blockCellsEnd_ = 0;
}

TableSheet::Made TableSheet::Finish(std::vector<std::size_t> widths) {
  if (refusal_) throw FormatError(*refusal_);
  FlushBlock();
  if (rows_ > headerRows_) {
    if (auto tableName = FindTableName(globals_, sheetIndex_, name_, headerRows_)) {
      PutU16(globals_.records[tableName->record].data, tableName->lastRowAt,
             static_cast<std::uint16_t>(rows_ - 1));
    }
  }
  look_.widths = std::move(widths);
  std::vector<std::uint8_t> empty = EmptyWorksheet(selected_, columns_, look_);
  const SheetLayout layout = ScanSheet(empty, 0);
  const auto recordEnd = [&](std::size_t at) { return RecordCursor(empty, at).Next().End(); };
  const std::size_t indexEnd = recordEnd(layout.indexAt);
  const std::size_t dimensionsEnd = recordEnd(layout.dimensionsAt);

  std::vector<std::uint8_t> index;
  RecordWriter(index).Begin(rec::kIndex).Zeros(kIndexFixedSize + 4 * dbCells_.size()).Commit();
  std::vector<std::uint8_t> dimensions;
  RecordWriter w(dimensions);
  PutDimensions(w, firstRow_, lastRow_, firstCol_, lastCol_);

  // BOF, INDEX, the records up to DIMENSIONS, DIMENSIONS, the table, the
  // rest: INDEX points at DEFCOLWIDTH and at the DBCELLs where they land.
  const std::size_t indexMovesBy = layout.indexAt + index.size() - indexEnd;
  const std::size_t tableAt = layout.dimensionsAt + indexMovesBy + dimensions.size();
  const std::size_t data = kRecordHeaderSize;
  if (firstRow_ < kMaxRows) {
    PutU32(index, data + 4, static_cast<std::uint32_t>(firstRow_));
    PutU32(index, data + 8, static_cast<std::uint32_t>(lastRow_ + 1));
  }
  if (layout.defColWidthAt) PutU32(index, data + 12, static_cast<std::uint32_t>(*layout.defColWidthAt + indexMovesBy));
  std::size_t slot = data + kIndexFixedSize;
  for (const std::size_t at : dbCells_) {
    PutU32(index, std::exchange(slot, slot + 4), static_cast<std::uint32_t>(tableAt + at));
  }

  AppendedSheet sheet;
  sheet.usedBefore = headerRows_;
  sheet.made.push_back(std::move(empty));
  const std::span<const std::uint8_t> records = sheet.made.back();
  sheet.parts.push_back(records.first(layout.indexAt));
  sheet.indexPart = sheet.parts.size();
  sheet.made.push_back(std::move(index));
  sheet.parts.push_back(sheet.made.back());
  sheet.parts.push_back(records.subspan(indexEnd, layout.dimensionsAt - indexEnd));
  sheet.made.push_back(std::move(dimensions));
  sheet.parts.push_back(sheet.made.back());
  for (std::vector<std::uint8_t>& chunk : table_) {
    sheet.made.push_back(std::move(chunk));
    sheet.parts.push_back(sheet.made.back());
  }
  table_.clear();
  sheet.parts.push_back(records.subspan(dimensionsEnd));
  return {std::move(name_), std::move(sheet), std::move(globals_)};
}

}  // namespace xls
