// The records an append patches by hand, read back from the golden files
// with a walker of our own: DIMENSIONS spans the rows and columns, every row
// has its ROW record, each row block of at most 32 rows ends in a DBCELL
// that points back at its first ROW and at each row's first cell, and INDEX
// lists every DBCELL where it lies. A workbook LibreOffice saved keeps its
// other sheet record for record.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/xls/compound.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kIndex = 0x020B;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kDbCell = 0x00D7;
constexpr std::uint16_t kDefColWidth = 0x0055;
// The records that hold a cell of a row.
constexpr std::uint16_t kCellTypes[] = {0x00FD /* LABELSST */, 0x0203 /* NUMBER */, 0x027E /* RK */,
                                        0x0201 /* BLANK */,    0x00BD /* MULRK */,  0x00BE /* MULBLANK */,
                                        0x0006 /* FORMULA */,  0x0205 /* BOOLERR */};
constexpr std::size_t kRowsPerBlock = 32;

Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned U16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | std::uint32_t{U16(b, at + 2)} << 16; }

struct Record {
  std::uint16_t type;
  std::size_t at;  // of its header, in the stream
  Bytes data;
};

std::vector<Record> Records(const Bytes& stream) {
  std::vector<Record> records;
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::size_t length = U16(stream, at + 2);
    records.push_back({static_cast<std::uint16_t>(U16(stream, at)), at,
                       Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                             stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length))});
    at += 4 + length;
  }
  return records;
}

Bytes WorkbookStream(const fs::path& file) {
  const Bytes bytes = ReadFile(file);
  const xls::CompoundEntry root = xls::ReadCompoundFile(bytes);
  for (const xls::CompoundEntry& child : root.children) {
    if (child.name == "Workbook") return child.data;
  }
  ADD_FAILURE() << "no Workbook stream in " << file;
  return {};
}

// The records of the named sheet's substream, from its BOF to its EOF.
std::vector<Record> SheetRecords(const Bytes& stream, const std::string& sheet) {
  const std::vector<Record> records = Records(stream);
  for (const Record& r : records) {
    if (r.type != kBoundSheet) continue;
    const std::size_t nameLength = r.data.at(6);
    const bool wide = r.data.at(7) & 1;
    std::string name;
    if (!wide) name.assign(r.data.begin() + 8, r.data.begin() + 8 + static_cast<std::ptrdiff_t>(nameLength));
    if (name != sheet) continue;
    const std::size_t start = U32(r.data, 0);
    std::vector<Record> sheetRecords;
    for (const Record& s : records) {
      if (s.at < start) continue;
      sheetRecords.push_back(s);
      if (s.type == kEof) break;
    }
    EXPECT_EQ(sheetRecords.front().type, kBof);
    return sheetRecords;
  }
  ADD_FAILURE() << "no sheet " << sheet;
  return {};
}

bool IsCell(std::uint16_t type) {
  for (std::uint16_t cell : kCellTypes) {
    if (cell == type) return true;
  }
  return false;
}

struct AppendCase {
  const char* name;
  const char* file;
  std::uint32_t rows;
  unsigned columns;
};

const AppendCase kCases[] = {
    {"one experiment row appended to the empty experiment workbook", "experiment-one-row.xls", 2, 6},
    {"one fifty-row block appended to the empty grid workbook", "grid-one-block.xls", 51, 51},
    {"a fourth block appended to a grid of several row blocks", "grid-four-blocks.xls", 201, 51},
    {"one row appended to a workbook LibreOffice saved", "libreoffice-saved-one-row.xls", 4, 3},
};

std::vector<Record> DataSheet(const AppendCase& c) {
  return SheetRecords(WorkbookStream(fs::path(QUORVEL_XLS_GOLDEN_DATA) / c.file), "data");
}

TEST(AppendRecords, DimensionsSpanTheRowsAndColumns) {
  for (const AppendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const Record& r : DataSheet(c)) {
      if (r.type != kDimensions) continue;
      EXPECT_EQ(U32(r.data, 0), 0u) << "first row";
      EXPECT_EQ(U32(r.data, 4), c.rows) << "one past the last row";
      EXPECT_EQ(U16(r.data, 8), 0u) << "first column";
      EXPECT_EQ(U16(r.data, 10), c.columns) << "one past the last column";
    }
  }
}

TEST(AppendRecords, EveryRowHasItsRowRecordInOrder) {
  for (const AppendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned> rows;
    for (const Record& r : DataSheet(c)) {
      if (r.type != kRow) continue;
      rows.push_back(U16(r.data, 0));
      EXPECT_EQ(U16(r.data, 2), 0u) << "row " << rows.back() << " first column";
      EXPECT_LE(U16(r.data, 4), c.columns) << "row " << rows.back() << " one past its last column";
    }
    ASSERT_EQ(rows.size(), c.rows);
    for (unsigned row = 0; row < c.rows; ++row) EXPECT_EQ(rows[row], row);
  }
}

TEST(AppendRecords, EachRowBlockEndsInADbCellPointingAtItsRows) {
  for (const AppendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Record> sheet = DataSheet(c);
    std::vector<const Record*> blockRows;  // the ROW records of the block being read
    std::vector<std::size_t> firstCells;   // the first cell of each of its rows
    unsigned lastCellRow = ~0u;
    std::size_t blocks = 0;
    for (const Record& r : sheet) {
      if (r.type == kRow) {
        if (blockRows.empty()) firstCells.clear();
        blockRows.push_back(&r);
      } else if (IsCell(r.type)) {
        const unsigned row = U16(r.data, 0);
        if (row != lastCellRow) firstCells.push_back(r.at);
        lastCellRow = row;
      } else if (r.type == kDbCell) {
        ++blocks;
        ASSERT_FALSE(blockRows.empty()) << "a DBCELL without rows";
        EXPECT_LE(blockRows.size(), kRowsPerBlock);
        EXPECT_EQ(U32(r.data, 0), r.at - blockRows.front()->at) << "block " << blocks << ": back to its first ROW";
        const std::size_t offsets = (r.data.size() - 4) / 2;
        ASSERT_EQ(offsets, firstCells.size()) << "block " << blocks;
        std::size_t from = blockRows.front()->at + 4 + blockRows.front()->data.size();
        for (std::size_t k = 0; k < offsets; ++k) {
          EXPECT_EQ(from + U16(r.data, 4 + 2 * k), firstCells[k]) << "block " << blocks << ", row " << k;
          from = firstCells[k];
        }
        blockRows.clear();
      }
    }
    EXPECT_TRUE(blockRows.empty()) << "rows after the last DBCELL";
    EXPECT_EQ(blocks, (c.rows + kRowsPerBlock - 1) / kRowsPerBlock);
  }
}

TEST(AppendRecords, IndexListsEveryDbCellWhereItLies) {
  for (const AppendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Record> sheet = DataSheet(c);
    std::vector<std::size_t> dbCells;
    std::size_t defColWidth = 0;
    const Record* index = nullptr;
    for (const Record& r : sheet) {
      if (r.type == kDbCell) dbCells.push_back(r.at);
      if (r.type == kDefColWidth) defColWidth = r.at;
      if (r.type == kIndex) index = &r;
    }
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(U32(index->data, 4), 0u) << "first row";
    EXPECT_EQ(U32(index->data, 8), c.rows) << "one past the last row";
    EXPECT_EQ(U32(index->data, 12), defColWidth) << "DEFCOLWIDTH";
    std::vector<std::size_t> listed;
    for (std::size_t at = 16; at + 4 <= index->data.size(); at += 4) listed.push_back(U32(index->data, at));
    EXPECT_EQ(listed, dbCells);
  }
}

// The sheet of LibreOffice's own that the append did not touch keeps every
// record; only INDEX's DBCELL offsets move, all by the same distance.
TEST(AppendRecords, TheOtherSheetOfALibreOfficeWorkbookKeepsItsRecords) {
  const std::vector<Record> before =
      SheetRecords(WorkbookStream(fs::path(QUORVEL_XLS_GOLDEN_DATA) / "libreoffice-saved.xls"), "notes");
  const std::vector<Record> after = SheetRecords(
      WorkbookStream(fs::path(QUORVEL_XLS_GOLDEN_DATA) / "libreoffice-saved-one-row.xls"), "notes");
  ASSERT_EQ(after.size(), before.size());
  const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(after.front().at) -
                               static_cast<std::ptrdiff_t>(before.front().at);
  for (std::size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    ASSERT_EQ(after[k].type, before[k].type);
    if (before[k].type != kIndex) {
      EXPECT_EQ(after[k].data, before[k].data);
      continue;
    }
    ASSERT_EQ(after[k].data.size(), before[k].data.size());
    for (std::size_t at = 16; at + 4 <= before[k].data.size(); at += 4) {
      EXPECT_EQ(static_cast<std::ptrdiff_t>(U32(after[k].data, at)),
                static_cast<std::ptrdiff_t>(U32(before[k].data, at)) + moved);
    }
  }
}

}  // namespace
