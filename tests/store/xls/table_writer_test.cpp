// A new sheet written row by row gives the very bytes of the same sheet
// added with its header and then appended to, and fails where they fail,
// leaving the workbook as it was and refusing to go on.
#include <gtest/gtest.h>

#include <functional>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "store/xls_workbook.h"

namespace {

using xls::CellValue;
using xls::FormatError;
using xls::Row;
using xls::SheetLook;
using xls::Workbook;

struct Table {
  Row header;
  std::vector<std::string> columnFormats;
  SheetLook look;
  std::vector<Row> rows;
  std::vector<std::vector<std::string>> cellFormats;  // per row; may be shorter
};

// The workbook the table joins: new, or one read back with a sheet in it.
Workbook NewBook() { return Workbook::New(); }
Workbook BookWithASheet() {
  Workbook book = Workbook::New();
  book.AddSheet("其他", {CellValue::Text("名称"), CellValue::Text("值")}, {"", "0.00"});
  book.AppendRows("其他", {{CellValue::Text("a"), CellValue::Number(1.5)}});
  return Workbook::Parse(book.Serialize());
}

std::vector<std::uint8_t> Appended(Workbook book, const Table& t) {
  book.AddSheet("结果", t.header, t.columnFormats, t.look);
  book.AppendRows("结果", t.rows, t.cellFormats);
  return book.Serialize();
}

std::vector<std::uint8_t> Written(Workbook book, const Table& t) {
  SheetLook look = t.look;
  std::vector<std::size_t> widths = std::move(look.widths);
  Workbook::TableWriter table = book.BeginTable("结果", t.header, t.columnFormats, look);
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    table.AddRow(t.rows[i], i < t.cellFormats.size() ? t.cellFormats[i] : std::vector<std::string>{});
  }
  table.End(std::move(widths));
  return book.Serialize();
}

Row Header() { return {CellValue::Text("样品"), CellValue::Text("K (%)"), CellValue::Text("u")}; }

// Numbers of each form a cell record takes: RK integers and floats,
// NUMBER, and texts that repeat.
Row Mixed(std::size_t i) {
  std::string name = "S";
  name += std::to_string(i % 7);
  return {CellValue::Text(name), CellValue::Number(52.8302 + static_cast<double>(i)),
          CellValue::Number(static_cast<double>(i) * 4)};
}

std::vector<Row> MixedRows(std::size_t count) {
  std::vector<Row> rows;
  for (std::size_t i = 0; i < count; ++i) rows.push_back(Mixed(i));
  return rows;
}

// Random rows (a fixed seed) whose text columns take every way a written
// table may find a text it has written before: a column of unique names; a
// column of a dozen classes; one of more texts than a column keeps apart;
// runs that repeat the row above; short texts, texts of one length that
// differ only inside, and texts the shared strings got from another
// column; with numbers of every form, empty cells and formats that change.
class RandomRows {
 public:
  Row Next() {
    if (runLeft_-- <= 0) {
      run_ = "层" + std::to_string(Pick(1000));
      runLeft_ = static_cast<int>(Pick(6));
    }
    const std::string middle = std::to_string(Pick(30));
    Row row = {CellValue::Text("S" + std::to_string(name_++)),
               CellValue::Text(Class()),
               CellValue::Text("文本" + std::to_string(Pick(45))),
               CellValue::Text(run_),
               CellValue::Text(kShortTexts[Pick(std::size(kShortTexts))]),
               CellValue::Text("abcdefgh" + std::string(3 - middle.size(), '-') + middle + "stuvwxyz"),
               CellValue::Text(Class() + (Pick(2) == 0 ? "" : "土")),
               CellValue::Number(std::ldexp(static_cast<double>(Pick(1 << 20)), static_cast<int>(Pick(40)) - 20)),
               CellValue::Number(static_cast<double>(Pick(2000)) - 1000),
               CellValue::Number(static_cast<double>(random_()) / 7)};
    for (CellValue& cell : row) {
      if (Pick(9) == 0) cell = CellValue{};
      if (Pick(15) == 0 && cell.kind == xls::CellKind::Text) cell.text.clear();
    }
    return row;
  }
  // Mostly the column's format, now and then another.
  std::vector<std::string> Formats(std::size_t count) {
    std::vector<std::string> formats;
    for (std::size_t c = 0; c < count; ++c) formats.push_back(kCodes[(Pick(8) / 5 + c) % std::size(kCodes)]);
    return formats;
  }

 private:
  static constexpr const char* kClasses[] = {"砂土",     "壤质砂土", "砂质壤土",     "壤土",     "粉砂质壤土", "粉土",
                                             "砂质黏壤土", "黏壤土",   "粉砂质黏壤土", "砂质黏土", "粉砂质黏土", "黏土"};
  static constexpr const char* kShortTexts[] = {"a", "ab", "abc", "b", "ba", "是", "否", "abcdefg"};
  // Neighbours of one length among them.
  static constexpr const char* kCodes[] = {"0.00", "0.0%", "0.000", "#,##0", ""};
  std::size_t Pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  std::string Class() { return kClasses[Pick(std::size(kClasses))]; }

  std::mt19937 random_{24};
  int name_ = 0;
  int runLeft_ = 0;
  std::string run_;
};

Table RandomTable(std::size_t count) {
  RandomRows random;
  std::vector<Row> rows;
  std::vector<std::vector<std::string>> formats;
  for (std::size_t i = 0; i < count; ++i) {
    rows.push_back(random.Next());
    formats.push_back(random.Formats(rows.back().size()));
  }
  return {Header(), {"", "", "", "", "", "", "", "0.00"}, {}, std::move(rows), std::move(formats)};
}

struct WriteCase {
  const char* meaning;
  std::function<Workbook()> book;
  Table table;
};

Table MakeTable(Row header, std::vector<std::string> columnFormats, SheetLook look, std::vector<Row> rows,
                std::vector<std::vector<std::string>> cellFormats = {}) {
  return {std::move(header), std::move(columnFormats), std::move(look), std::move(rows), std::move(cellFormats)};
}

SheetLook Look(std::vector<std::size_t> widths, bool frozen, bool printed) {
  SheetLook look;
  look.widths = std::move(widths);
  look.frozenHeader = frozen;
  look.printedAsTable = printed;
  return look;
}

std::vector<WriteCase> WriteCases() {
  std::vector<WriteCase> cases;
  cases.push_back({"a header and no rows", NewBook, MakeTable(Header(), {}, {}, {})});
  cases.push_back({"a header without a value: the rows start at the top", NewBook,
                   MakeTable({CellValue::Text(""), CellValue{}}, {}, {}, MixedRows(3))});
  cases.push_back({"numbers of every form and repeated texts", NewBook,
                   MakeTable(Header(), {"", "0.0000", "0"}, {}, MixedRows(40))});
  cases.push_back({"empty cells, rows without a value, a row wider than the header", NewBook,
                   MakeTable(Header(), {}, {},
                             {{CellValue{}, CellValue::Number(1)},
                              {},
                              {CellValue::Text(""), CellValue{}},
                              {CellValue::Number(-0.0), CellValue{}, CellValue{}, CellValue::Text("宽"),
                               CellValue::Number(1e300)},
                              {CellValue::Text("x")}})});
  cases.push_back({"cells with number formats of their own, empty codes and repeats", NewBook,
                   MakeTable(Header(), {"", "0.0000"}, {}, MixedRows(70),
                             {{"", "0.0", "0.000"}, {"0.00", "", "0.0"}, {}, {"0.0000", "0.0000", "0.0000"}, {"", "", ""}})});
  cases.push_back({"frozen header, printed as a table, widths from the rows", NewBook,
                   MakeTable(Header(), {"", "0.0000", "0.00"}, Look({12, 30, 3, 8}, true, true), MixedRows(33))});
  cases.push_back({"beside another sheet of a workbook read back", BookWithASheet,
                   MakeTable(Header(), {"0.00", "0.0000"}, Look({}, true, true), MixedRows(65), {{"0.0"}, {"0.00"}})});
  cases.push_back({"random rows of texts found every way, numbers and formats", NewBook, RandomTable(3000)});
  cases.push_back({"random rows beside a sheet whose texts they share", BookWithASheet, RandomTable(500)});
  cases.push_back({"a full sheet: the header and 65,535 rows", NewBook,
                   MakeTable(Header(), {"", "0.0000"}, Look({}, true, true), MixedRows(xls::kMaxRows - 1))});
  return cases;
}

TEST(TableWriter, WritesTheBytesOfTheSheetAppendedTo) {
  for (const WriteCase& c : WriteCases()) {
    SCOPED_TRACE(c.meaning);
    const std::vector<std::uint8_t> appended = Appended(c.book(), c.table);
    const std::vector<std::uint8_t> written = Written(c.book(), c.table);
    ASSERT_EQ(written.size(), appended.size());
    EXPECT_TRUE(written == appended);
  }
}

TEST(TableWriter, RefusesWhatAnAppendRefusesAndLeavesTheWorkbookAsItWas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* meaning;
    std::vector<Row> rows;
  } cases[] = {
      {"a number that is no finite number", {Mixed(0), {CellValue::Text("a"), CellValue::Number(nan)}}},
      {"a text longer than a cell holds", {{CellValue::Text(std::string(32768, 'x'))}}},
      {"a text that is no UTF-8 after a valid start", {Mixed(0), {CellValue::Text("ab\xE5\x9C")}}},
      {"a row of more than 256 columns", {Row(257, CellValue::Number(1))}},
      {"a row past the sheet's last", MixedRows(xls::kMaxRows)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meaning);
    std::string appendRefusal;
    try {
      Workbook book = Workbook::New();
      book.AddSheet("结果", Header());
      book.AppendRows("结果", c.rows);
    } catch (const FormatError& e) {
      appendRefusal = e.what();
    }
    ASSERT_FALSE(appendRefusal.empty());

    Workbook book = Workbook::New();
    book.AddSheet("其他", Header());
    const std::vector<std::uint8_t> before = book.Serialize();
    Workbook::TableWriter table = book.BeginTable("结果", Header(), {}, {});
    std::string refusal;
    try {
      for (const Row& row : c.rows) table.AddRow(row);
    } catch (const FormatError& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, appendRefusal);
    // A refused row may have left part of itself: nothing goes on.
    EXPECT_THROW(table.AddRow(Mixed(1)), FormatError);
    EXPECT_THROW(table.End({}), FormatError);
    EXPECT_FALSE(book.HasSheet("结果"));
    EXPECT_TRUE(book.Serialize() == before);
  }
}

TEST(TableWriter, RefusesASheetNameAsAddSheetDoes) {
  Workbook book = Workbook::New();
  book.AddSheet("结果", Header());
  EXPECT_THROW(book.BeginTable("结果", Header(), {}, {}), FormatError);
  EXPECT_THROW(book.BeginTable("a/b", Header(), {}, {}), FormatError);
}

}  // namespace
