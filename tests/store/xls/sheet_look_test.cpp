// How a new sheet shows and prints, and the number formats of cells of
// their own, as python3-xlrd reads them: through a parse and later
// appends, beside other sheets, and never half-made by a failed append.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/xls_workbook.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using xls::CellValue;
using xls::Row;
using xls::SheetLook;
using xls::Workbook;

using Output = CommandOutput;

// Per sheet: its column widths in characters, its frozen rows and columns,
// its Print_Titles, then per cell of rows 1 on "value:format".
constexpr char kDescribe[] = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
titles = {n.scope: n.result.text for n in book.name_obj_list if n.builtin and n.name == "Print_Titles"}
for i, sheet in enumerate(book.sheets()):
    print(sheet.name, [int(sheet.colinfo_map[c].width / 256) for c in sorted(sheet.colinfo_map)],
          (sheet.horz_split_pos, sheet.vert_split_pos) if sheet.panes_are_frozen else None, titles.get(i))
    for r in range(1, sheet.nrows):
        cells = []
        for c in range(sheet.ncols):
            fmt = book.format_map[book.xf_list[sheet.cell_xf_index(r, c)].format_key].format_str
            cells.append("%r:%s" % (sheet.cell_value(r, c), fmt))
        print(" ".join(cells))
)";

class SheetLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("/usr/bin/python3 -c 'import xlrd'").status != 0) GTEST_SKIP() << "python3-xlrd is missing";
  }
  // What xlrd reads in the workbook.
  std::string Described(const Workbook& book) {
    const std::vector<std::uint8_t> bytes = book.Serialize();
    const fs::path file = dir_.Path() / "book.xls";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::ofstream(dir_.Path() / "describe.py") << kDescribe;
    const Output o = RunCommand("/usr/bin/python3 '" + (dir_.Path() / "describe.py").string() + "' '" +
                                file.string() + "'");
    EXPECT_EQ(o.status, 0) << o.text;
    return o.text;
  }
  ScratchDir dir_{"sheet-look"};
};

const Row kHeader = {CellValue::Text("样品"), CellValue::Text("value")};
const SheetLook kTable{{10, 3}, true, true};

// A table sheet keeps its look and its cells' own formats through a parse
// and a second append; a plain sheet beside it, before and after, has none
// of it, and a second table sheet gets its own Print_Titles.
TEST_F(SheetLookTest, TablesKeepTheirLookBesideOtherSheets) {
  Workbook book = Workbook::New();
  book.AddSheet("plain", kHeader);
  book.AddSheet("结果", kHeader, {"", "0.00"}, kTable);
  book.AppendRows("结果", {{CellValue::Text("甲"), CellValue::Number(1)}}, {{"", "0.0"}});
  Workbook parsed = Workbook::Parse(book.Serialize());
  parsed.AppendRows("结果",
                    {{CellValue::Text("乙"), CellValue::Number(2.5)}, {CellValue::Text("丙"), CellValue::Number(3)}},
                    {{"", "0.000"}});
  parsed.AddSheet("second", kHeader, {}, SheetLook{{4}, false, true});
  parsed.AppendRows("plain", {{CellValue::Text("x"), CellValue::Number(7)}});
  EXPECT_EQ(Described(parsed),
            "plain [12, 12] None None\n"
            "'x':General 7.0:General\n"
            "结果 [12, 5] (1, 1) 结果!$A$1:$IV$1\n"
            "'甲':General 1.0:0.0\n"
            "'乙':General 2.5:0.000\n"
            "'丙':General 3.0:0.00\n"
            "second [6, 12] None second!$A$1:$IV$1\n");
}

// An append that fails - past the last row a sheet can hold - leaves no
// trace of the formats it brought: the workbook is written as before.
TEST_F(SheetLookTest, FailedAppendAddsNoFormats) {
  Workbook book = Workbook::New();
  book.AddSheet("结果", kHeader, {}, kTable);
  const std::vector<std::uint8_t> before = book.Serialize();
  const std::vector<Row> tooMany(xls::kMaxRows, Row{CellValue::Text("a"), CellValue::Number(1)});
  EXPECT_THROW(book.AppendRows("结果", tooMany, {{"", "0.0000"}}), xls::FormatError);
  EXPECT_EQ(book.Serialize(), before);
}

}  // namespace
