// Reading newer workbooks' sheets at the store: the cells of an .ods sheet
// as programs save them (repeated along a row and down rows, spanned,
// covered, of every value type), an .xlsx merge read before its rows, and
// an archive's limits, each set low so that a small archive passes it.
#include "store/sheet_archive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/store/store_test_support.h"
#include "tests/store/zip_writing.h"

namespace {

using sheets::Cell;
using sheets::CellKind;
using sheets::SheetError;
using namespace std::chrono;

constexpr char kOdsOpening[] =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>";
constexpr char kOdsClosing[] = "</office:spreadsheet></office:body></office:document-content>";

std::vector<std::uint8_t> ArchiveOf(const std::vector<store_test::Entry>& entries, const std::filesystem::path& dir) {
  store_test::WriteZip(dir / "archive.zip", entries);
  return store_test::ReadBytes(dir / "archive.zip");
}

std::vector<std::uint8_t> Ods(const std::string& tables, const std::filesystem::path& dir) {
  return ArchiveOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"content.xml", kOdsOpening + tables + kOdsClosing}},
                   dir);
}

// Every row handed on, by its number.
std::map<std::size_t, sheets::Row> RowsOf(const std::vector<std::uint8_t>& bytes, std::string_view sheet = {},
                                          const sheets::SheetLimits& limits = {},
                                          const sheets::ArchiveLimits& archiveLimits = {}) {
  std::map<std::size_t, sheets::Row> rows;
  sheets::ReadArchiveSheet(
      bytes, sheet, [&](std::size_t number, const sheets::Row& cells) { rows[number] = cells; }, limits, archiveLimits);
  return rows;
}

class SheetArchives : public store_test::TempDirTest {};

TEST_F(SheetArchives, OdsCellsOfEveryValueTypeRepeatedSpannedAndCovered) {
  const std::string table =
      "<table:table table:name=\"其他\"><table:table-row><table:table-cell office:value-type=\"string\">"
      "<text:p>not this one</text:p></table:table-cell></table:table-row></table:table>"
      "<table:table table:name=\"Samples\"><table:table-column table:number-columns-repeated=\"1024\"/>"
      // row 1: a text with kept spaces and two paragraphs, a number, a percentage, a boolean
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"2\"/>b</text:p>"
      "<text:p>c</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"float\" office:value=\"0.1\"><text:p>0.10</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>TRUE</text:p></table:table-cell>"
      "</table:table-row>"
      // row 2: a date, a date and time, a time, a formula without its value
      "<table:table-row><table:table-cell office:value-type=\"date\" office:date-value=\"2026-03-05\"/>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2026-03-05T14:30:15.4\"/>"
      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT08H15M00S\"/>"
      "<table:table-cell table:formula=\"of:=[.A1]\"/></table:table-row>"
      // rows 3-4: a cell spanning two columns and two rows, then a number repeated
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"7\" table:number-columns-repeated=\"2\"/>"
      "</table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"string\" table:number-columns-spanned=\"2\" "
      "table:number-rows-spanned=\"2\"><text:p>并</text:p></table:table-cell><table:covered-table-cell>"
      "<text:p>hidden</text:p></table:covered-table-cell></table:table-row>"
      "<table:table-row><table:covered-table-cell table:number-columns-repeated=\"2\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
      // the empty rows and cells programs fill a sheet out with
      "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"1024\"/>"
      "</table:table-row></table:table>";
  const auto rows = RowsOf(Ods(table, dir_), "samples");
  const Cell seven = Cell::Number(7);
  const Cell merged = Cell::Text("并");
  const sys_seconds day{sys_days{2026y / March / 5}};
  struct Expected {
    const char* name;
    std::size_t row;
    sheets::Row cells;
  };
  const Expected expected[] = {
      {"texts, numbers, a percentage and a boolean", 1,
       {Cell::Text("a  b\nc"), Cell::Number(0.1), Cell::Number(0.25), Cell::Boolean(true)}},
      {"a date, a date and time, a time and a formula without its value", 2,
       {Cell::DateTime(day), Cell::DateTime(day + hours{14} + minutes{30} + seconds{15}),
        Cell::DateTime(sys_seconds{hours{8} + minutes{15}}, true), Cell::Of(CellKind::Uncomputed)}},
      {"a row repeated with its cells repeated", 3, {{}, {}, seven, seven}},
      {"the repeat", 4, {{}, {}, seven, seven}},
      {"a cell spanning two columns", 5, {merged, merged}},
      {"the row it spans into", 6, {merged, merged, Cell::Number(1)}},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(rows.contains(e.row));
    EXPECT_EQ(rows.at(e.row), e.cells);
  }
}

// The limits of an archive and a sheet, each set just below what a small
// archive needs, so that each refusal is seen; at the limit it is read.
TEST_F(SheetArchives, EachLimitRefusesJustPastIt) {
  const std::string row =
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"float\" "
      "office:value=\"1\" table:number-columns-repeated=\"2\"/></table:table-row>";
  const std::vector<std::uint8_t> ods = Ods("<table:table table:name=\"a\">" + row + "</table:table>", dir_);
  struct Limit {
    const char* name;
    sheets::SheetLimits sheet;
    sheets::ArchiveLimits archive;
    const char* says;  // "" for read
  };
  const auto sheetLimits = [](auto set) {
    sheets::SheetLimits limits;
    set(limits);
    return limits;
  };
  const auto archiveLimits = [](auto set) {
    sheets::ArchiveLimits limits;
    set(limits);
    return limits;
  };
  const Limit limits[] = {
      {"every cell within the limit", sheetLimits([](auto& l) { l.cells = 6; }), {}, ""},
      {"one cell more than the limit", sheetLimits([](auto& l) { l.cells = 5; }), {}, "单元格太多"},
      {"more rows than a sheet may have", sheetLimits([](auto& l) { l.rows = 2; }), {}, "超过 2 行"},
      {"more columns than a sheet may have", sheetLimits([](auto& l) { l.columns = 1; }), {}, "超过 1 列"},
      {"more entries than an archive may hold", {}, archiveLimits([](auto& l) { l.entries = 1; }), "文件多于 1 个"},
      {"more bytes unpacked than an archive may hold", {},
       archiveLimits([](auto& l) { l.unpackedBytes = 100; }), "解压后超过"},
      {"an entry packed tighter than the ratio allows", {},
       archiveLimits([](auto& l) {
         l.tightlyPackedBytes = 10;
         l.packingRatio = 1;
       }),
       "像是解压炸弹"},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    try {
      const auto rows = RowsOf(ods, {}, l.sheet, l.archive);
      EXPECT_STREQ(l.says, "") << "read";
      EXPECT_EQ(rows.size(), 3u);
    } catch (const SheetError& failure) {
      EXPECT_NE(std::string(failure.what()).find(l.says), std::string::npos) << failure.what();
      EXPECT_STRNE(l.says, "");
    }
  }
}

}  // namespace
