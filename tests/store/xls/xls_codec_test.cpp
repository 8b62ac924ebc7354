// The codec on its own: what it writes it reads back with the row blocks
// and file pointers a reader may follow, bad input is refused with
// FormatError, and a refused append changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/xls/bytes.h"
#include "store/xls/compound.h"
#include "store/xls/records.h"
#include "store/xls/sheet_layout.h"
#include "store/xls/sst.h"
#include "store/xls_workbook.h"
#include "tests/fuzz/workbook_round_trip.h"

namespace {

using xls::CellValue;
using xls::FormatError;
using xls::Row;
using xls::Workbook;
using Bytes = std::vector<std::uint8_t>;

Row ExperimentHeader() {
  return {CellValue::Text("参数"),         CellValue::Text("土壤空隙度"),
          CellValue::Text("A值"),          CellValue::Text("透水土粒数量"),
          CellValue::Text("土壤机械组成"), CellValue::Text("土壤渗透率")};
}

Row GridHeader() {
  Row header;
  for (int i = 1; i <= 51; ++i) header.push_back(CellValue::Text(std::to_string(i)));
  return header;
}

Row ExperimentRow(int run) {
  return {CellValue::Text("第" + std::to_string(run) + "次计算"),
          CellValue::Number(45.123402),
          CellValue::Number(run * 0.25),
          CellValue::Number(-3.5),
          CellValue::Number(1e-300 * run),
          CellValue::Number(0)};
}

Row GridRow(int i) {
  Row row;
  for (int j = 1; j <= 51; ++j) row.push_back(CellValue::Number(52.8984 + i * 0.001 + j));
  return row;
}

Workbook Reparse(const Workbook& book) { return Workbook::Parse(book.Serialize()); }

Workbook ExperimentBook(int runs) {
  Workbook book = Workbook::New();
  book.AddSheet("data", ExperimentHeader());
  std::vector<Row> rows;
  for (int run = 1; run <= runs; ++run) rows.push_back(ExperimentRow(run));
  book.AppendRows("data", rows);
  return book;
}

Bytes WorkbookStream(const Bytes& file) {
  xls::CompoundEntry root = xls::ReadCompoundFile(file);
  for (const auto& e : root.children) {
    if (e.name == "Workbook") return e.data;
  }
  ADD_FAILURE() << "no Workbook stream";
  return {};
}

Bytes CompoundWith(const std::string& streamName, const Bytes& data) {
  xls::CompoundEntry root;
  root.storage = true;
  xls::CompoundEntry stream;
  stream.name = streamName;
  stream.data = data;
  root.children.push_back(stream);
  return xls::WriteCompoundFile(root);
}

xls::RecordView RecordAt(const Bytes& stream, std::size_t at) {
  xls::RecordCursor cursor(stream, at);
  return cursor.Next();
}

// Follows what a reader may follow: every BOUNDSHEET to its BOF, every
// INDEX to DEFCOLWIDTH and its DBCELLs, every DBCELL back to its first ROW
// and the first cell of each row; DIMENSIONS must enclose every cell.
void ExpectConsistentPointers(const Bytes& file) {
  Bytes stream = WorkbookStream(file);
  xls::RecordCursor globals(stream);
  std::vector<std::size_t> sheets;
  for (xls::RecordView r = globals.Next(); r.type != xls::rec::kEof; r = globals.Next()) {
    if (r.type == xls::rec::kBoundSheet) sheets.push_back(xls::GetU32(r.data, 0));
  }
  for (std::size_t sheet : sheets) {
    ASSERT_EQ(RecordAt(stream, sheet).type, xls::rec::kBof);
    xls::RecordCursor cursor(stream, sheet);
    std::uint32_t rowsBegin = 0, rowsEnd = 0, colsBegin = 0, colsEnd = 0;
    std::size_t cells = 0;
    for (xls::RecordView r = cursor.Next(); r.type != xls::rec::kEof; r = cursor.Next()) {
      if (r.type == xls::rec::kIndex) {
        EXPECT_EQ(RecordAt(stream, xls::GetU32(r.data, 12)).type, xls::rec::kDefColWidth);
        for (std::size_t at = 16; at < r.data.size(); at += 4) {
          EXPECT_EQ(RecordAt(stream, xls::GetU32(r.data, at)).type, xls::rec::kDbCell);
        }
      } else if (r.type == xls::rec::kDbCell) {
        // The block's ROW records lie back to back from the first one; each
        // offset leads to the first cell of the matching row.
        std::size_t firstRow = r.offset - xls::GetU32(r.data, 0);
        std::size_t cell = firstRow + 20;
        for (std::size_t at = 4, i = 0; at < r.data.size(); at += 2, ++i) {
          xls::RecordView row = RecordAt(stream, firstRow + 20 * i);
          ASSERT_EQ(row.type, xls::rec::kRow);
          cell += xls::GetU16(r.data, at);
          xls::RecordView first = RecordAt(stream, cell);
          EXPECT_TRUE(first.type == xls::rec::kLabelSst || first.type == xls::rec::kNumber ||
                      first.type == xls::rec::kRk);
          EXPECT_EQ(xls::GetU16(first.data, 0), xls::GetU16(row.data, 0));
        }
      } else if (r.type == xls::rec::kDimensions) {
        rowsBegin = xls::GetU32(r.data, 0);
        rowsEnd = xls::GetU32(r.data, 4);
        colsBegin = xls::GetU16(r.data, 8);
        colsEnd = xls::GetU16(r.data, 10);
      } else if (r.type == xls::rec::kLabelSst || r.type == xls::rec::kNumber ||
                 r.type == xls::rec::kRk) {
        ++cells;
        std::uint16_t row = xls::GetU16(r.data, 0), col = xls::GetU16(r.data, 2);
        EXPECT_TRUE(row >= rowsBegin && row < rowsEnd && col >= colsBegin && col < colsEnd)
            << "cell " << row << "," << col << " outside DIMENSIONS";
      }
    }
    if (cells == 0) {
      EXPECT_EQ(rowsEnd, 0u);
    }
  }
}

TEST(XlsRoundTrip, NewWorkbookGivesBackHeadersAndRows) {
  Workbook book = Workbook::New();
  book.AddSheet("data", ExperimentHeader());
  book.AddSheet("grid", GridHeader());
  std::vector<Row> experiment;
  for (int run = 1; run <= 3; ++run) experiment.push_back(ExperimentRow(run));
  std::vector<Row> grid;
  for (int i = 1; i <= 50; ++i) grid.push_back(GridRow(i));
  book.AppendRows("data", experiment);
  book.AppendRows("grid", grid);

  Workbook back = Reparse(book);
  EXPECT_EQ(back.SheetNames(), (std::vector<std::string>{"data", "grid"}));
  std::vector<Row> want = {ExperimentHeader()};
  want.insert(want.end(), experiment.begin(), experiment.end());
  EXPECT_EQ(back.ReadSheet("data"), want);
  std::vector<Row> gridWant = {GridHeader()};
  gridWant.insert(gridWant.end(), grid.begin(), grid.end());
  EXPECT_EQ(back.ReadSheet("grid"), gridWant);
  EXPECT_EQ(back.UsedRowCount("grid"), 51u);
  ExpectConsistentPointers(book.Serialize());
}

TEST(XlsRoundTrip, AppendsAccumulateAcrossRewrites) {
  // Each append goes through the file as the store does it; the first sheet
  // moves the second one, whose pointers must follow.
  Workbook book = Workbook::New();
  book.AddSheet("data", ExperimentHeader());
  book.AddSheet("grid", GridHeader());
  std::vector<Row> grid;
  for (int i = 1; i <= 40; ++i) grid.push_back(GridRow(i));
  book.AppendRows("grid", grid);
  Bytes file = book.Serialize();
  std::vector<Row> want = {ExperimentHeader()};
  for (int run = 1; run <= 70; ++run) {
    Workbook step = Workbook::Parse(file);
    step.AppendRows("data", {ExperimentRow(run)});
    if (run % 10 == 0) step.AppendRows("grid", {GridRow(run)});
    file = step.Serialize();
    want.push_back(ExperimentRow(run));
  }
  Workbook back = Workbook::Parse(file);
  EXPECT_EQ(back.ReadSheet("data"), want);
  EXPECT_EQ(back.UsedRowCount("grid"), 48u);
  EXPECT_EQ(back.ReadSheet("grid")[47], GridRow(70));
  ExpectConsistentPointers(file);
}

TEST(XlsRoundTrip, NumbersComeBackBitForBit) {
  const double values[] = {
      0.0,         -0.0,      1.0,       -1.0,   536870911.0, -536870912.0,
      536870912.0, 0.1,       45.123402, 1e-300, 5e-324,      std::numeric_limits<double>::max(),
      -2.5,        1048576.0, 0.5,       3.0e15};
  Row row;
  for (double v : values) row.push_back(CellValue::Number(v));
  Workbook book = Workbook::New();
  book.AddSheet("n", row);
  Row back = Reparse(book).ReadSheet("n").at(0);
  ASSERT_EQ(back.size(), row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    EXPECT_EQ(std::memcmp(&back[i].number, &values[i], sizeof(double)), 0) << values[i];
  }
}

TEST(XlsRoundTrip, StringsLongerThanARecordAreSplitAndJoined) {
  // Texts that fill several CONTINUE records, breaking inside characters
  // of both widths, and enough strings for several EXTSST buckets.
  std::string chinese, latin;
  for (int i = 0; i < 9000; ++i) chinese += "土";
  for (int i = 0; i < 20000; ++i) latin += static_cast<char>('a' + i % 26);
  std::vector<Row> rows = {{CellValue::Text(chinese), CellValue::Text(latin)},
                           {CellValue::Text(latin + "é"), CellValue::Text("x" + chinese)}};
  for (int i = 0; i < 3000; ++i)
    rows.push_back({CellValue::Text("第" + std::to_string(i) + "次计算")});
  Workbook book = Workbook::New();
  book.AddSheet("data", ExperimentHeader());
  book.AppendRows("data", rows);
  std::vector<Row> back = Reparse(book).ReadSheet("data");
  ASSERT_EQ(back.size(), rows.size() + 1);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), back.begin() + 1));
}

TEST(XlsRoundTrip, SheetNamesAndEmptyCells) {
  Workbook book = Workbook::New();
  book.AddSheet("Data",
                {CellValue::Text("a"), CellValue{}, CellValue::Text(""), CellValue::Number(2)});
  EXPECT_TRUE(book.HasSheet("data"));
  EXPECT_TRUE(book.HasSheet("DATA"));
  EXPECT_FALSE(book.HasSheet("grid"));
  book.AppendRows("data", {{CellValue{}, CellValue::Number(1)}});
  Workbook back = Reparse(book);
  EXPECT_EQ(back.SheetNames(), std::vector<std::string>{"Data"});
  // Empty texts are written as no cell at all.
  EXPECT_EQ(
      back.ReadSheet("data"),
      (std::vector<Row>{{CellValue::Text("a"), CellValue{}, CellValue{}, CellValue::Number(2)},
                        {CellValue{}, CellValue::Number(1)}}));
}

// ReadRows is what the store reads a table by: any window of rows must be
// the matching part of ReadSheet, whether the sheet was just appended to
// or read from a file.
TEST(XlsRoundTrip, ReadRowsGivesTheMatchingPartOfTheSheet) {
  Workbook book = ExperimentBook(40);  // rows 0 ... 40, across a row block
  book.AppendRows("data", {{CellValue{}, CellValue::Number(7)}});
  const Workbook read = Reparse(book);
  for (const Workbook* sheet : {static_cast<const Workbook*>(&book), &read}) {
    const std::vector<Row> all = sheet->ReadSheet("data");
    ASSERT_EQ(all.size(), 42u);
    const struct {
      std::size_t first, count, size;
    } cases[] = {{0, 1, 1}, {41, 1, 1}, {30, 5, 5}, {40, 10, 2}, {42, 3, 0}, {0, 100, 42}};
    for (const auto& c : cases) {
      const std::vector<Row> part = sheet->ReadRows("data", c.first, c.count);
      ASSERT_EQ(part.size(), c.size) << c.first << "+" << c.count;
      EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + static_cast<long>(c.first)))
          << c.first << "+" << c.count;
    }
  }
}

// One column read alone is that column of the whole sheet, row for row,
// in a file as LibreOffice saves it (shared strings, RK and MULRK cells,
// gaps) and in one the codec wrote.
TEST(XlsRoundTrip, ReadColumnGivesThatColumnOfTheSheet) {
  std::ifstream in(std::string(QUORVEL_XLS_GOLDEN_DATA) + "/libreoffice-saved.xls", std::ios::binary);
  const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(saved.empty());
  Workbook book = ExperimentBook(40);
  book.AppendRows("data", {{CellValue{}, CellValue::Number(7)}, {}, {CellValue::Text("末行")}});
  const Workbook sources[] = {Workbook::Parse(saved), Reparse(book)};
  for (const Workbook& source : sources) {
    for (const std::string& name : source.SheetNames()) {
      const std::vector<Row> all = source.ReadSheet(name);
      std::size_t width = 0;
      for (const Row& row : all) width = std::max(width, row.size());
      for (std::size_t c = 0; c <= width; ++c) {
        SCOPED_TRACE(name + " column " + std::to_string(c));
        const std::vector<CellValue> column = source.ReadColumn(name, c);
        ASSERT_LE(column.size(), all.size());
        for (std::size_t r = 0; r < all.size(); ++r) {
          const CellValue expected = c < all[r].size() ? all[r][c] : CellValue{};
          EXPECT_TRUE((r < column.size() ? column[r] : CellValue{}) == expected) << "row " << r;
        }
      }
    }
  }
}

// Rows are read dense: one cell in the last column costs a whole row. A
// sheet of such cells is refused by ReadSheet rather than allowed to claim
// far more memory than its file holds, while single rows still read.
TEST(XlsRefusals, SheetsTooSparseToReadWholeAreRefusedButRowsStillRead) {
  Row far(256);
  far.back() = CellValue::Number(1);
  Workbook book = Workbook::New();
  book.AddSheet("data", {CellValue::Text("a")});
  book.AppendRows("data", std::vector<Row>(5000, far));
  Workbook back = Reparse(book);
  try {
    back.ReadSheet("data");
    ADD_FAILURE() << "a sheet of 1.28 million cells from a small file was read";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "工作表中的单元格过于分散，读取所需的内存与文件大小不相称，无法读取");
  }
  EXPECT_EQ(back.ReadRows("data", 5000, 1), std::vector<Row>{far});
  EXPECT_EQ(back.UsedRowCount("data"), 5001u);
  // Fewer such rows stay within the budget.
  Workbook small = Workbook::New();
  small.AddSheet("data", {CellValue::Text("a")});
  small.AppendRows("data", std::vector<Row>(1000, far));
  EXPECT_EQ(Reparse(small).ReadSheet("data").size(), 1001u);
}

TEST(XlsRefusals, BadCallsThrowAndChangeNothing) {
  Workbook book = ExperimentBook(2);
  const Bytes before = book.Serialize();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"NaN",
       [&] {
         book.AppendRows("data", {ExperimentRow(3), {CellValue::Number(nan)}});
       }},
      {"infinity",
       [&] {
         book.AppendRows("data", {{CellValue::Text("x"), CellValue::Number(-inf)}});
       }},
      {"invalid UTF-8", [&] { book.AppendRows("data", {{CellValue::Text("\xE5\x9C")}}); }},
      {"invalid UTF-8 after ASCII", [&] { book.AppendRows("data", {{CellValue::Text("ab\xE5\x9C")}}); }},
      {"a lone continuation byte between ASCII", [&] { book.AppendRows("data", {{CellValue::Text("a\x80" "b")}}); }},
      {"257 columns", [&] { book.AppendRows("data", {Row(257, CellValue::Number(1))}); }},
      {"text too long",
       [&] { book.AppendRows("data", {{CellValue::Text(std::string(32768, 'a'))}}); }},
      {"unknown sheet", [&] { book.AppendRows("grid", {ExperimentRow(1)}); }},
      {"sheet exists", [&] { book.AddSheet("DATA", {}); }},
      {"name with colon", [&] { book.AddSheet("a:b", {}); }},
      {"name too long", [&] { book.AddSheet(std::string(32, 'a'), {}); }},
      {"empty name", [&] { book.AddSheet("", {}); }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.call(), FormatError) << c.what;
    EXPECT_EQ(book.Serialize(), before) << c.what;
  }
  EXPECT_THROW(book.ReadSheet("grid"), FormatError);
  EXPECT_THROW(Workbook::New().Serialize(), FormatError);
}

TEST(XlsRefusals, RowLimitHoldsAndLeavesTheWorkbookAsItWas) {
  Workbook book = Workbook::New();
  book.AddSheet("data", ExperimentHeader());
  std::vector<Row> rows(xls::kMaxRows - 2, ExperimentRow(7));
  book.AppendRows("data", rows);
  ASSERT_EQ(book.UsedRowCount("data"), xls::kMaxRows - 1);
  const Bytes before = book.Serialize();
  try {
    book.AppendRows("data", {ExperimentRow(1), ExperimentRow(2)});
    ADD_FAILURE() << "appended past the row limit";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "工作表 data 已达到 65536 行上限");
  }
  EXPECT_EQ(book.Serialize(), before);

  book.AppendRows("data", {ExperimentRow(1)});
  Workbook full = Reparse(book);
  EXPECT_EQ(full.UsedRowCount("data"), xls::kMaxRows);
  EXPECT_EQ(full.ReadSheet("data").back(), ExperimentRow(1));
  EXPECT_THROW(full.AppendRows("data", {ExperimentRow(2)}), FormatError);
  ExpectConsistentPointers(book.Serialize());
}

TEST(XlsRefusals, FilesThatAreNoBiff8WorkbookAreRefused) {
  const Bytes good = ExperimentBook(40).Serialize();
  const Bytes goodStream = WorkbookStream(good);
  std::mt19937 random(7);
  auto noise = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  Bytes zip = {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0};
  Bytes zipTail = noise(2000);
  zip.insert(zip.end(), zipTail.begin(), zipTail.end());
  Bytes biff5 = goodStream;
  biff5[4] = 0x00;
  biff5[5] = 0x05;  // BOF version 5
  Bytes encrypted = goodStream;
  const Bytes filePass = {0x2F, 0x00, 0x06, 0x00, 0, 0, 1, 0, 1, 0};
  encrypted.insert(encrypted.begin() + 20, filePass.begin(), filePass.end());
  Bytes stray = goodStream;
  stray.resize(stray.size() + 8, 0x41);

  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0xD0}},
      {"random bytes", noise(5000)},
      {"xlsx renamed", zip},
      {"compound file header only", Bytes(good.begin(), good.begin() + 512)},
      {"truncated compound file",
       Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"no Workbook stream", CompoundWith("Other", goodStream)},
      {"Excel 5.0 Book stream", CompoundWith("Book", goodStream)},
      {"BIFF5 in the Workbook stream", CompoundWith("Workbook", biff5)},
      {"encrypted", CompoundWith("Workbook", encrypted)},
      {"truncated Workbook stream",
       CompoundWith("Workbook", Bytes(goodStream.begin(), goodStream.begin() + 900))},
      {"empty Workbook stream", CompoundWith("Workbook", {})},
      {"random Workbook stream", CompoundWith("Workbook", noise(6000))},
      {"data behind the last sheet", CompoundWith("Workbook", stray)},
  };
  for (const Case& c : cases) {
    try {
      Workbook::Parse(c.file);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const FormatError& e) {
      EXPECT_GT(std::strlen(e.what()), 0u) << c.what;
    }
  }
}

// Each sheet is taken to run from its BOUNDSHEET position to the next
// one's: whatever lies between a sheet's EOF and the next sheet is refused,
// at the latest when the sheet is appended to.
TEST(XlsRefusals, SheetsMustFillTheStreamBetweenTheirPositions) {
  Workbook book = ExperimentBook(3);
  book.AddSheet("lab", {CellValue::Text("own")});
  const Bytes stream = WorkbookStream(book.Serialize());
  std::vector<std::size_t> positionFields;  // of the BOUNDSHEET records, in order
  xls::RecordCursor globals(stream);
  for (xls::RecordView r = globals.Next(); r.type != xls::rec::kEof; r = globals.Next()) {
    if (r.type == xls::rec::kBoundSheet) {
      positionFields.push_back(r.offset + xls::kRecordHeaderSize);
    }
  }
  ASSERT_EQ(positionFields.size(), 2u);
  const std::size_t second = xls::GetU32(stream, positionFields[1]);
  // `bytes` put in front of the second sheet, whose position moves on.
  auto inserted = [&](const Bytes& bytes) {
    Bytes s = stream;
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(second), bytes.begin(), bytes.end());
    xls::PutU32(s, positionFields[1], static_cast<std::uint32_t>(second + bytes.size()));
    return s;
  };
  auto secondAt = [&](std::size_t position) {
    Bytes s = stream;
    xls::PutU32(s, positionFields[1], static_cast<std::uint32_t>(position));
    return s;
  };
  struct Case {
    const char* what;
    Bytes stream;
  } cases[] = {
      {"stray bytes between the sheets", inserted(Bytes(8, 0x41))},
      {"stray bytes that end like an EOF", inserted({0x41, 0x41, 0x41, 0x41, 0x0A, 0, 0, 0})},
      {"a whole second EOF between the sheets", inserted({0x0A, 0, 0, 0})},
      {"two sheets at one place", secondAt(xls::GetU32(stream, positionFields[0]))},
      {"a sheet inside the one before it", secondAt(second - 4)},
      {"a sheet past the end", secondAt(stream.size() + 100)},
  };
  // The untouched stream reads and appends, so each case fails by its fault.
  {
    Workbook same = Workbook::Parse(CompoundWith("Workbook", stream));
    same.AppendRows("data", {ExperimentRow(4)});
    EXPECT_EQ(same.UsedRowCount("data"), 5u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(
        {
          Workbook damaged = Workbook::Parse(CompoundWith("Workbook", c.stream));
          damaged.AppendRows("data", {ExperimentRow(4)});
        },
        FormatError);
  }
}

TEST(XlsRefusals, DamagedCopiesNeverCrashOrPassAsGood) {
  // Flipped bytes anywhere in a good file: each copy is either refused with
  // FormatError or still reads, appends and writes (the sanitizer build
  // watches for anything worse).
  const Bytes good = ExperimentBook(40).Serialize();
  std::mt19937 random(11);
  for (int round = 0; round < 1500; ++round) {
    Bytes copy = good;
    int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      copy[random() % copy.size()] = static_cast<std::uint8_t>(random());
    }
    Bytes written;
    try {
      Workbook book = Workbook::Parse(copy);
      for (const std::string& name : book.SheetNames()) {
        book.ReadSheet(name);
        book.AppendRows(name, {ExperimentRow(1)});
      }
      written = book.Serialize();
    } catch (const FormatError&) {
      continue;
    }
    // What the codec accepted and wrote, it reads again.
    EXPECT_NO_THROW(Workbook::Parse(written)) << "round " << round;
  }
}

}  // namespace

TEST(XlsSheetList, SheetNamesComeFromTheGlobalsAlone) {
  Workbook book = ExperimentBook(40);
  book.AddSheet("lab", {CellValue::Text("own")});
  const Bytes good = book.Serialize();
  // A fault behind the globals shows only when the sheets are read.
  Bytes stray = WorkbookStream(good);
  stray.resize(stray.size() + 8, 0x41);
  const Bytes damagedSheets = CompoundWith("Workbook", stray);
  EXPECT_THROW(Workbook::Parse(damagedSheets), FormatError);
  // A file that is no workbook is left to the whole reading, which refuses it.
  const Bytes notWorkbooks[] = {{}, Bytes(5000, 0x5A), Bytes(good.begin(), good.begin() + 512),
                                CompoundWith("Other", WorkbookStream(good))};
  for (const Bytes& file : notWorkbooks) EXPECT_THROW(Workbook::Parse(file), FormatError);
  EXPECT_EQ(fuzz_check::SheetNamesOfFileHolding(good), (std::vector<std::string>{"data", "lab"}));
  EXPECT_EQ(fuzz_check::SheetNamesOfFileHolding(damagedSheets), (std::vector<std::string>{"data", "lab"}));
  for (const Bytes& notWorkbook : notWorkbooks) EXPECT_EQ(fuzz_check::SheetNamesOfFileHolding(notWorkbook), std::nullopt);
  EXPECT_TRUE(Workbook::SameSheetName("DATA", "data"));
  EXPECT_FALSE(Workbook::SameSheetName("data", "date"));
}

// The one record writer: data past what a record holds goes on in CONTINUE
// records, a run of bytes may part anywhere, a field never does.
TEST(XlsRecordWriter, LongDataGoesOnInContinueRecords) {
  const std::size_t full = xls::kMaxRecordData;
  struct Case {
    const char* name;
    std::size_t bytesFirst;  // put as one run of bytes
    bool thenField;          // then one 4-byte field
    std::vector<std::size_t> lengths;
  } cases[] = {
      {"fits", 10, true, {14}},
      {"exactly full", full, false, {full}},
      {"bytes part", full + 5, false, {full, 5}},
      {"two continues", 2 * full + 1, false, {full, full, 1}},
      {"field moves whole", full - 2, true, {full - 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    xls::RecordWriter w(out);
    Bytes data(c.bytesFirst);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    w.Begin(xls::rec::kSst).Bytes(data);
    if (c.thenField) w.U32(0xA1B2C3D4);
    w.Commit();
    Bytes joined;
    xls::RecordCursor cursor(out);
    std::vector<std::size_t> lengths;
    while (!cursor.AtEnd()) {
      const xls::RecordView r = cursor.Next();
      EXPECT_EQ(r.type, lengths.empty() ? xls::rec::kSst : xls::rec::kContinue);
      lengths.push_back(r.data.size());
      joined.insert(joined.end(), r.data.begin(), r.data.end());
    }
    EXPECT_EQ(lengths, c.lengths);
    Bytes want = data;
    if (c.thenField) want.insert(want.end(), {0xD4, 0xC3, 0xB2, 0xA1});
    EXPECT_EQ(joined, want);
  }
}

// A text takes the first plain string of the table that holds it, never
// one with formatting runs or phonetic data, and a new string otherwise;
// the first lookups, which scan the table, answer as the later ones, which
// use its index.
TEST(XlsSharedStrings, ATextTakesTheFirstPlainStringThatHoldsIt) {
  // "a" with one formatting run, then "a" plain; "b" plain twice; "c"
  // with phonetic data.
  Bytes sst;
  xls::RecordWriter w(sst);
  w.Begin(xls::rec::kSst).U32(9).U32(5);
  w.U16(1).U8(0x08).U16(1).U8('a').U16(0).U16(0);
  w.U16(1).U8(0).U8('a');
  w.U16(1).U8(0).U8('b');
  w.U16(1).U8(0).U8('b');
  w.U16(1).U8(0x04).U32(2).U8('c').U8(0).U8(0);
  w.Commit();
  xls::SharedStrings strings = xls::SharedStrings::Parse({std::span(sst).subspan(xls::kRecordHeaderSize)});
  ASSERT_EQ(strings.Size(), 5u);
  struct Lookup {
    const char16_t* text;
    std::uint32_t index;
  };
  const Lookup lookups[] = {{u"a", 1}, {u"b", 2}, {u"c", 5}, {u"c", 5}, {u"d", 6}, {u"b", 2}};
  // Enough rounds that the later ones run on the index.
  for (int round = 0; round < 3; ++round) {
    for (const Lookup& lookup : lookups) {
      SCOPED_TRACE("round " + std::to_string(round) + ", text " + std::string(1, static_cast<char>(lookup.text[0])));
      EXPECT_EQ(strings.Reference(lookup.text), lookup.index);
    }
  }
  EXPECT_EQ(strings.Size(), 7u);
}

// A Workbook stream whose sectors follow one another is used where it lies
// in the file; it must be exactly the stream libgsf reads, and a stream too
// small for full sectors is copied instead.
TEST(XlsCompound, StreamReadInPlaceIsTheStreamLibgsfReads) {
  const Bytes big = ExperimentBook(3000).Serialize();
  Bytes small(100);
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<std::uint8_t>(i);
  struct Case {
    const char* name;
    Bytes file;
    bool inPlace;
  } cases[] = {
      {"written by the codec", big, true},
      {"empty workbook", ExperimentBook(0).Serialize(), true},
      {"in the mini stream", CompoundWith("Workbook", small), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const xls::CompoundEntry copied = xls::ReadCompoundFile(c.file);
    const xls::CompoundEntry placed = xls::ReadCompoundFile(c.file, "Workbook");
    ASSERT_EQ(copied.children.size(), placed.children.size());
    const xls::CompoundEntry& want = copied.children.front();
    const xls::CompoundEntry& got = placed.children.front();
    EXPECT_EQ(!got.inPlace.empty(), c.inPlace);
    const Bytes gotBytes = got.inPlace.empty() ? got.data : Bytes(got.inPlace.begin(), got.inPlace.end());
    EXPECT_EQ(gotBytes, want.data);
  }
}

// ---- finding the block an append joins through INDEX and DBCELL ----

namespace row_blocks {

// The one sheet of a workbook stream: where it begins, and its records'
// offsets by type, in order.
struct SheetRecords {
  std::size_t begin = 0;
  std::size_t end = 0;  // behind its EOF
  std::map<std::uint16_t, std::vector<std::size_t>> at;
};

SheetRecords OnlySheet(const Bytes& stream) {
  SheetRecords sheet;
  xls::RecordCursor globals(stream);
  for (xls::RecordView r = globals.Next(); r.type != xls::rec::kEof; r = globals.Next()) {
    if (r.type == xls::rec::kBoundSheet) sheet.begin = xls::GetU32(r.data, 0);
  }
  xls::RecordCursor cursor(stream, sheet.begin);
  for (xls::RecordView r = cursor.Next();; r = cursor.Next()) {
    sheet.at[r.type].push_back(r.offset);
    if (r.type == xls::rec::kEof) {
      sheet.end = r.End();
      return sheet;
    }
  }
}

// Takes `count` bytes out at `at`, in the sheet behind its INDEX, and
// moves the INDEX's pointers behind it back.
void CutOut(Bytes& stream, std::size_t at, std::size_t count) {
  const std::size_t index = OnlySheet(stream).at[xls::rec::kIndex].front();
  const std::size_t data = index + xls::kRecordHeaderSize;
  const std::size_t length = xls::GetU16(stream, index + 2);
  for (std::size_t slot = data + 12; slot < data + length; slot += 4) {
    const std::uint32_t pointer = xls::GetU32(stream, slot);
    if (pointer > at) xls::PutU32(stream, slot, static_cast<std::uint32_t>(pointer - count));
  }
  stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at),
               stream.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// The INDEX's last DBCELL pointer taken out.
void DropLastPointer(Bytes& stream) {
  const std::size_t index = OnlySheet(stream).at[xls::rec::kIndex].front();
  const std::uint16_t length = xls::GetU16(stream, index + 2);
  xls::PutU16(stream, index + 2, static_cast<std::uint16_t>(length - 4));
  CutOut(stream, index + xls::kRecordHeaderSize + length - 4, 4);
}

std::size_t DataOf(const Bytes& stream, std::uint16_t type, std::size_t nth) {
  return OnlySheet(stream).at[type].at(nth) + xls::kRecordHeaderSize;
}

bool ScannedThroughIndex(const Bytes& stream) {
  const SheetRecords sheet = OnlySheet(stream);
  const std::span<const std::uint8_t> bytes(stream.data() + sheet.begin, sheet.end - sheet.begin);
  return xls::ScanSheet(bytes, sheet.begin).HasUnread();
}

}  // namespace row_blocks

// Whatever the sheet's INDEX and DBCELL records say, an append gives what
// it gives after a walk over every record: the rows read back in full, the
// pointers a reader follows sound. Where they check out, the blocks between
// the first and the last ones are not walked; where not, every record is.
TEST(XlsRowBlocks, AppendsAgreeWithTheWholeWalkWhateverTheIndexSays) {
  using namespace row_blocks;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    bool throughIndex;
  };
  const std::vector<Case> cases = {
      {"INDEX and DBCELL as written", [](Bytes&) {}, true},
      {"no INDEX",
       [](Bytes& s) {
         const std::size_t index = OnlySheet(s).at[xls::rec::kIndex].front();
         CutOut(s, index, xls::kRecordHeaderSize + xls::GetU16(s, index + 2));
       },
       false},
      {"a pointer beside its DBCELL",
       [](Bytes& s) {
         const std::size_t slot = DataOf(s, xls::rec::kIndex, 0) + 16 + 4 * 3;
         xls::PutU32(s, slot, xls::GetU32(s, slot) + 2);
       },
       false},
      {"a pointer outside the sheet",
       [](Bytes& s) { xls::PutU32(s, DataOf(s, xls::rec::kIndex, 0) + 16 + 4 * 2, 0xFFFFFF00u); },
       false},
      // Damage in the last block, which the append writes again.
      {"a DBCELL pointing back off its first ROW",
       [](Bytes& s) {
         const std::size_t data = DataOf(s, xls::rec::kDbCell, 6);
         xls::PutU32(s, data, xls::GetU32(s, data) - 2);
       },
       false},
      {"ROW records out of order",
       [](Bytes& s) {
         const auto first = s.begin() + static_cast<std::ptrdiff_t>(
                                             OnlySheet(s).at[xls::rec::kRow].at(192));
         std::swap_ranges(first, first + 20, first + 20);
       },
       false},
      {"INDEX claiming fewer rows than there are",
       [](Bytes& s) { xls::PutU32(s, DataOf(s, xls::rec::kIndex, 0) + 8, 10); }, true},
      {"INDEX listing fewer blocks than there are", DropLastPointer, true},
      {"rows after the last DBCELL",
       [](Bytes& s) {
         DropLastPointer(s);
         const std::size_t last = OnlySheet(s).at[xls::rec::kDbCell].back();
         CutOut(s, last, xls::kRecordHeaderSize + xls::GetU16(s, last + 2));
       },
       true},
      {"DIMENSIONS claiming fewer rows than there are",
       [](Bytes& s) { xls::PutU32(s, DataOf(s, xls::rec::kDimensions, 0) + 4, 50); }, false},
  };
  // One row in a block between the first and the last is wider than the
  // rest: DIMENSIONS must still cover it.
  Workbook made = ExperimentBook(200);
  std::vector<Row> grown = made.ReadSheet("data");
  grown[100].resize(9, CellValue::Number(7));
  Workbook wide = Workbook::New();
  wide.AddSheet("data", grown.front());
  wide.AppendRows("data", std::vector<Row>(grown.begin() + 1, grown.end()));
  const Bytes written = wide.Serialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = WorkbookStream(written);
    c.change(stream);
    EXPECT_EQ(ScannedThroughIndex(stream), c.throughIndex);
    EXPECT_NO_THROW(fuzz_check::RequireScanAgreesWithWholeWalk(CompoundWith("Workbook", stream)));
    Workbook book = Workbook::Parse(CompoundWith("Workbook", stream));
    std::vector<Row> want = book.ReadSheet("data");
    ASSERT_EQ(want.size(), 201u);
    const Workbook::TableEdges edges = book.Edges("data");
    EXPECT_EQ(edges.usedRows, want.size());
    EXPECT_EQ(edges.first, want.front());
    EXPECT_EQ(edges.last, want.back());
    const std::vector<Row> added = {ExperimentRow(201), ExperimentRow(202)};
    book.AppendRows("data", added);
    want.insert(want.end(), added.begin(), added.end());
    const Bytes saved = book.Serialize();
    EXPECT_EQ(Workbook::Parse(saved).ReadSheet("data"), want);
    ExpectConsistentPointers(saved);
  }
}
