#include "store/workbook_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "store/workbook_statements.h"
#include "store_test_support.h"

namespace {

using store_test::ReadBytes;
using store_test::ReadDataSheet;
using store_test::VersionOf;
using store_test::WriteBytes;
using xls::CellValue;

// The program names its workbooks relative to the working directory, so
// these tests run inside their temporary directory.
class WorkbookStoreTest : public store_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    TempDirTest::TearDown();
  }
  static void CreateBothTables() {
    WorkbookStore::RunStatement(kExperimentWorkbook, ExperimentTableStatement());
    WorkbookStore::RunStatement(kGridWorkbook, GridTableStatement());
  }
  static GridRowValues GridRow(int i) {
    GridRowValues values{};
    for (std::size_t j = 0; j < values.size(); ++j) values[j] = i * 100 + static_cast<double>(j) / 8;
    return values;
  }
  static void WriteGridBlock(int rows) {
    WorkbookStore store;
    ASSERT_TRUE(store.Open(kGridWorkbook));
    for (int i = 1; i <= rows; ++i) AppendGridRow(store, GridRow(i));
    store.Close();
  }

  std::filesystem::path previous_;
};

TEST_F(WorkbookStoreTest, FirstStartCreatesBothWorkbooksWithTheirHeaderRows) {
  CreateBothTables();
  const std::vector<xls::Row> experiment = ReadDataSheet(kExperimentWorkbook);
  ASSERT_EQ(experiment.size(), 1u);
  EXPECT_EQ(experiment[0], (xls::Row{CellValue::Text("参数"), CellValue::Text("土壤空隙度"),
                                     CellValue::Text("A值"), CellValue::Text("透水土粒数量"),
                                     CellValue::Text("土壤机械组成"), CellValue::Text("土壤渗透率")}));
  const std::vector<xls::Row> grid = ReadDataSheet(kGridWorkbook);
  ASSERT_EQ(grid.size(), 1u);
  ASSERT_EQ(grid[0].size(), 51u);
  for (std::size_t j = 0; j < 51; ++j) EXPECT_EQ(grid[0][j], CellValue::Text(std::to_string(j + 1)));
  EXPECT_EQ(Entries(), (std::vector<std::string>{".实验数据.xls.lock", ".实验数据二.xls.lock",
                                                 "实验数据.xls", "实验数据二.xls"}));
}

TEST_F(WorkbookStoreTest, LaterStartsChangeNothingAndRaiseNothing) {
  CreateBothTables();
  WriteGridBlock(2);
  const auto experimentBytes = ReadBytes(kExperimentWorkbook);
  const auto gridBytes = ReadBytes(kGridWorkbook);
  const auto gridVersion = VersionOf(kGridWorkbook);

  EXPECT_NO_THROW(CreateBothTables());
  EXPECT_EQ(ReadBytes(kExperimentWorkbook), experimentBytes);
  EXPECT_EQ(ReadBytes(kGridWorkbook), gridBytes);
  EXPECT_EQ(VersionOf(kGridWorkbook), gridVersion);
  EXPECT_EQ(WorkbookStore::TryRunStatement(kGridWorkbook, GridTableStatement()),
            "工作簿“实验数据二.xls”：表 data 已存在。");
}

TEST_F(WorkbookStoreTest, GuardedStatementReportsOnlyThroughTryRunStatement) {
  EXPECT_EQ(WorkbookStore::TryRunStatement(kExperimentWorkbook,
                                           ExperimentRowStatement("第1次计算", 1, 2, 3, 4, 5)),
            "工作簿“实验数据.xls”：表 data 不存在。");
  EXPECT_EQ(WorkbookStore::TryRunStatement(kExperimentWorkbook, ExperimentTableStatement()),
            std::nullopt);
  EXPECT_EQ(WorkbookStore::TryRunStatement(kExperimentWorkbook,
                                           ExperimentRowStatement("第1次计算", 45.1234016, 0.5,
                                                                  76.3, 0.0123, 0.00000049)),
            std::nullopt);
  const std::optional<std::string> nonFinite = WorkbookStore::TryRunStatement(
      kExperimentWorkbook, ExperimentRowStatement("第2次计算", 1, 2, 3, 4, HUGE_VAL));
  ASSERT_TRUE(nonFinite.has_value());
  EXPECT_EQ(*nonFinite, "工作簿“实验数据.xls”：要写入的数值中有无穷大或非数（计算结果超出了数值范围），"
                        "不能存入工作簿，这一行没有写入。");
  EXPECT_NO_THROW(WorkbookStore::RunStatement(kExperimentWorkbook, "DELETE FROM data"));
  EXPECT_NO_THROW(WorkbookStore::RunStatement("no-such-dir/实验数据.xls", ExperimentTableStatement()));

  const std::vector<xls::Row> rows = ReadDataSheet(kExperimentWorkbook);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (xls::Row{CellValue::Text("第1次计算"), CellValue::Number(45.123402),
                               CellValue::Number(0.5), CellValue::Number(76.3),
                               CellValue::Number(0.0123), CellValue::Number(0)}));
}

TEST_F(WorkbookStoreTest, GridWritesAppendWholeBlocksOfFiftyRows) {
  CreateBothTables();
  WriteGridBlock(50);
  WriteGridBlock(50);
  const std::vector<xls::Row> rows = ReadDataSheet(kGridWorkbook);
  ASSERT_EQ(rows.size(), 101u);
  for (int i = 1; i <= 50; ++i) {
    const GridRowValues expected = GridRow(i);
    const xls::Row row(rows[static_cast<std::size_t>(i)]);
    ASSERT_EQ(row.size(), 51u);
    for (std::size_t j = 0; j < 51; ++j) EXPECT_EQ(row[j], CellValue::Number(expected[j]));
    EXPECT_EQ(rows[static_cast<std::size_t>(i + 50)], row);
  }
}

// A grid write that fails part-way keeps no partial block: later blocks
// would otherwise be shifted, as only counting rows marks a block.
TEST_F(WorkbookStoreTest, FailedGridWriteLeavesNoPartialBlock) {
  CreateBothTables();
  WriteGridBlock(50);
  const auto before = ReadBytes(kGridWorkbook);
  std::string message;
  try {
    WorkbookStore store;
    ASSERT_TRUE(store.Open(kGridWorkbook));
    for (int i = 1; i <= 30; ++i) AppendGridRow(store, GridRow(i));
    GridRowValues broken = GridRow(31);
    broken[7] = std::nan("");
    AppendGridRow(store, broken);
    store.Close();
  } catch (const CDBException& e) {
    message = e.Message();
  }
  EXPECT_EQ(message.rfind("工作簿“实验数据二.xls”：要写入的数值中有无穷大或非数", 0), 0u) << message;
  EXPECT_EQ(ReadBytes(kGridWorkbook), before);
}

TEST_F(WorkbookStoreTest, FilesThatAreNotWorkbooksAreRefusedAndLeftAsTheyWere) {
  CreateBothTables();
  const std::vector<std::uint8_t> workbook = ReadBytes(kExperimentWorkbook);
  std::mt19937 generator(12345);
  std::vector<std::uint8_t> random(3000);
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(generator());
  // An .xlsx is a zip archive; this is the start of one.
  const std::string zip = std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml<?xml version=\"1.0\"?>";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"truncated", std::vector<std::uint8_t>(workbook.begin(), workbook.begin() + workbook.size() / 2)},
      {"header sector only", std::vector<std::uint8_t>(workbook.begin(), workbook.begin() + std::min<std::ptrdiff_t>(512, std::ssize(workbook)))},
      {"random bytes", random},
      {"xlsx renamed", std::vector<std::uint8_t>(zip.begin(), zip.end())},
      {"text", {'a', ',', 'b', '\n'}},
  };
  for (const Case& c : cases) {
    WriteBytes(kExperimentWorkbook, c.bytes);
    for (const std::string& statement :
         {ExperimentTableStatement(), ExperimentRowStatement("第1次计算", 1, 2, 3, 4, 5)}) {
      const std::optional<std::string> message = WorkbookStore::TryRunStatement(kExperimentWorkbook, statement);
      ASSERT_TRUE(message.has_value()) << c.what;
      EXPECT_EQ(message->rfind("工作簿“实验数据.xls”无法读取：", 0), 0u) << c.what << ": " << *message;
      EXPECT_NE(message->find("；文件没有改动。"), std::string::npos) << *message;
      EXPECT_EQ(ReadBytes(kExperimentWorkbook), c.bytes) << c.what;
    }
  }
  EXPECT_EQ(Entries().size(), 4u);  // no temporary left behind
}

}  // namespace
