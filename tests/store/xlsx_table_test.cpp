// An .xlsx table as an independent reader (python3-openpyxl) reads it: its
// cells and number formats, its look and print setup; its row limit; and
// nothing left behind by a book that was not written.
#include "store/xlsx_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/file_access.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using xls::CellValue;
using xls::Row;

// The sheet's name, frozen cell, print titles, orientation, paper and fit,
// the widths in whole characters, then each row's cells as "value:format".
constexpr char kDescribe[] = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
setup = sheet.page_setup
fit = sheet.sheet_properties.pageSetUpPr.fitToPage
# fitToWidth left out is the format's default, one page.
width = (1 if setup.fitToWidth is None else setup.fitToWidth) if fit else setup.fitToWidth
print(sheet.title, sheet.freeze_panes, sheet.print_title_rows, setup.orientation, setup.paperSize, fit, width,
      setup.fitToHeight)
print([int(sheet.column_dimensions[openpyxl.utils.get_column_letter(c)].width) for c in range(1, sheet.max_column + 1)])
for row in sheet.iter_rows():
    print(" ".join("%r:%s" % (cell.value, cell.number_format) for cell in row))
)";

// Fixture for the tests that need the Python reader. The two tests at the end use plain TEST
// instead, since they check only return values, exceptions and the temporary directory, and so run
// without Python.
class XlsxTableTest : public ::testing::Test {
 protected:
  // A skip raised here also keeps the test's body from running, so a machine without the module
  // reports a skip, not a failure.
  void SetUp() override {
    if (RunCommand("/usr/bin/python3 -c 'import openpyxl'").status != 0) GTEST_SKIP() << "python3-openpyxl is missing";
  }
  // Writes the book through a descriptor, runs kDescribe on the file and returns what it printed.
  // The checks are EXPECT because ASSERT returns without a value, which a function returning a
  // string cannot do.
  std::string Described(xlsx::TableBook& book) {
    const fs::path file = dir_.Path() / "book.xlsx";
    const UniqueFd out(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    EXPECT_EQ(book.WriteTo(out.Get()), 0);
    std::ofstream(dir_.Path() / "describe.py") << kDescribe;
    const CommandOutput o = RunCommand("/usr/bin/python3 '" + (dir_.Path() / "describe.py").string() + "' '" +
                                       file.string() + "' 2>&1");
    // A Python traceback lands in the same text, so a failed run shows its cause here.
    EXPECT_EQ(o.status, 0) << o.text;
    return o.text;
  }
  ScratchDir dir_{"xlsx-table"};
};

const Row kHeader = {CellValue::Text("样品名称"), CellValue::Text("K (%)"), CellValue::Text("提示")};

TEST_F(XlsxTableTest, KeepsCellsFormatsAndLook) {
  xlsx::TableBook book("批量计算结果", kHeader, {"", "0.0000", ""}, xls::SheetLook{{}, true, true});
  book.AddRow({CellValue::Text("甲"), CellValue::Number(52.83018867), CellValue::Text("组成合计不为 100")});
  // The second argument replaces the column formats for this row alone: 1.5 reads back as 0.0,
  // while the row before keeps 0.0000.
  book.AddRow({CellValue::Text("乙"), CellValue::Number(1.5), {}}, {"", "0.0", ""});
  book.AddRow({CellValue::Text("丙"), {}, {}});
  // Each given width reads back two larger, 20 as 22 and 7 as 9; the third column has none given
  // and reads back as 12.
  book.End({20, 7});  // the hint's column fits its header or a General number
  EXPECT_EQ(Described(book),
            "批量计算结果 B2 $1:$1 landscape 9 True 1 0\n"
            "[22, 9, 12]\n"
            "'样品名称':General 'K (%)':General '提示':General\n"
            "'甲':General 52.83018867:0.0000 '组成合计不为 100':General\n"
            "'乙':General 1.5:0.0 None:General\n"
            "'丙':General None:General None:General\n");
}

TEST_F(XlsxTableTest, APlainSheetHasNeitherFrozenPanesNorPrintSetup) {
  xlsx::TableBook book("plain", {CellValue::Text("a")}, {}, xls::SheetLook{});
  book.AddRow({CellValue::Number(7)});
  book.End({});
  // With no fit setting the script prints the raw width, hence None and not its default of 1.
  EXPECT_EQ(Described(book),
            "plain None None None None None None None\n"
            "[12]\n"
            "'a':General\n"
            "7:General\n");
}

TEST(XlsxTable, RefusesARowPastTheSheetsLast) {
  xlsx::TableBook book("t", {CellValue::Text("a")}, {}, xls::SheetLook{});
  // The header takes the first row, so counting from 1 adds kMaxRows - 1 rows and fills the sheet
  // exactly. Rows without cells count too.
  for (std::size_t row = 1; row < xlsx::kMaxRows; ++row) book.AddRow({});
  EXPECT_THROW(book.AddRow({CellValue::Number(1)}), xlsx::WriteFailure);
}

TEST(XlsxTable, TellsAFailedWriteAndLeavesNoTemporaries) {
  ScratchDir temporary("xlsx-temporaries");
  const char* before = getenv("TMPDIR");
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  const std::string saved = before ? before : "";
  setenv("TMPDIR", temporary.Path().c_str(), 1);
  {
    // Both books live in this inner scope so that their destructors have run before the directory
    // is checked.
    xlsx::TableBook written("t", kHeader, {}, xls::SheetLook{});
    // Every write to /dev/full fails with ENOSPC, which WriteTo has to hand back as its result.
    const UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.Valid());
    EXPECT_EQ(written.WriteTo(full.Get()), ENOSPC);
    xlsx::TableBook unwritten("t", kHeader, {}, xls::SheetLook{});
    unwritten.AddRow({CellValue::Text("x")});
  }
  // A variable that was unset is removed again, not left as an empty string.
  if (before) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(fs::is_empty(temporary.Path()));
}

}  // namespace
