// A new sheet written row by row (Workbook::TableWriter): the rows are
// encoded into the sheet's cell table as they come, a row block at a time,
// and the records around the table are made once the last row is in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/xls/globals.h"
#include "store/xls/worksheet.h"

namespace xls {

class TableSheet {
 public:
  // `globals` are the workbook's, copied: the workbook takes them back,
  // with the new formats and texts, only when the sheet is done.
  TableSheet(Globals globals, std::size_t sheetIndex, std::string_view name, const Row& header,
             const std::vector<std::string>& numberFormats, const SheetLook& look);

  // After a refusal every call throws it again.
  void AddRow(const Row& values, const std::vector<std::string>& numberFormats);

  // The sheet, its columns as wide as `widths` says (as SheetLook's), and
  // the globals it needs.
  struct Made {
    std::u16string name;
    AppendedSheet sheet;
    Globals globals;
  };
  Made Finish(std::vector<std::size_t> widths);

 private:
  // A row of the block being encoded: its cells lie in blockCells_ from
  // cellsAt on.
  struct BlockRow {
    std::uint16_t index = 0;
    std::uint16_t firstCol = 0;
    std::uint16_t lastCol = 0;
    std::size_t cellsAt = 0;
  };

  // The cell format of a code in a column: mostly the column's last.
  std::uint16_t CellFormat(std::size_t column, const std::string& code);
  std::uint16_t OtherCellFormat(std::pair<std::string, std::uint16_t>& last, const std::string& code);
  // False when the row holds no value.
  bool EncodeRow(const Row& values, const std::vector<std::string>& numberFormats);
  // The shared string of a text in a column, one more reference counted:
  // one of the column's own texts', or any text's.
  using TextIndex = std::pair<const std::string, std::uint32_t>;
  std::uint32_t SharedStringOf(std::size_t column, const std::string& utf8);
  const TextIndex& ReferencedText(const std::string& utf8);

  // A column's own texts, as sstIndexOfText_ holds them, in a small table
  // of a cheap hash: a column of classes or hints repeats a few texts in
  // any order, which this finds for less than the map's hash and scattered
  // nodes (a tenth less of what a results table's texture costs to write).
  // Safe because an entry is the map's own, which never moves and leaves
  // only when its text is refused, before any column holds it: a text
  // found here gets the very index the map gives. A column of more texts
  // than the table takes (sample names) keeps only its last text, which
  // the next row may repeat.
  class ColumnTexts {
   public:
    const TextIndex* Find(const std::string& utf8) const;
    void Remember(const TextIndex& text);

   private:
    static constexpr int kSlotBits = 6;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static constexpr std::size_t kMostTexts = kSlots / 2;
    static std::size_t SlotOf(const std::string& utf8);
    std::array<const TextIndex*, kSlots> slots_{};
    std::size_t count_ = 0;
    const TextIndex* last_ = nullptr;  // once the column has more texts
  };
  void FlushBlock();
  std::vector<std::uint8_t>& Chunk();

  Globals globals_;
  std::size_t sheetIndex_;
  std::string utf8Name_;
  std::u16string name_;
  bool selected_;
  SheetLook look_;
  std::vector<NewColumn> columns_;
  // What a new row of the sheet takes from it: its ROW record (height and
  // all, made once; each row puts in its index and columns), and per column
  // the cell format of a value without one of its own.
  RowRecord newRow_{};
  std::array<std::optional<std::uint16_t>, kMaxColumns> placeXfs_{};
  // The shared string each text already written has, by its UTF-8: a
  // table repeats its texts (classes, hints), and this spares their
  // conversion and the string table's lookup.
  std::unordered_map<std::string, std::uint32_t> sstIndexOfText_;
  // Whether the shared strings held texts before the sheet: when they did
  // not, the map above holds every text they have, and a text it lacks is
  // new to them too, which spares the string table's own lookup.
  bool sstHeldTexts_;
  // Per column that has held a text.
  std::vector<ColumnTexts> columnTexts_;
  // Cell formats by code, so that a code is looked up in the globals once,
  // and the last one of each column, which the next row mostly repeats.
  std::map<std::string, std::uint16_t> formats_;
  std::vector<std::pair<std::string, std::uint16_t>> lastFormats_;

  std::optional<std::string> refusal_;
  std::size_t rows_ = 0;        // the next row's index
  std::size_t headerRows_ = 0;  // 1, or 0 for a header without a value
  std::vector<BlockRow> blockRows_;
  // The block's cell records: room for the largest block, made once, so
  // that a cell is written straight into it; they end at blockCellsEnd_.
  std::vector<std::uint8_t> blockCells_;
  std::size_t blockCellsEnd_ = 0;
  // The table as encoded so far, in pieces of about a mebibyte, and where
  // its DBCELL records lie from its start.
  std::list<std::vector<std::uint8_t>> table_;
  std::size_t chunkAt_ = 0;  // where the last piece starts in the table
  std::vector<std::size_t> dbCells_;
  // The rows and columns that hold cells.
  std::size_t firstRow_ = kMaxRows;
  std::size_t lastRow_ = 0;
  std::size_t firstCol_ = kMaxColumns;
  std::size_t lastCol_ = 0;
};

}  // namespace xls
