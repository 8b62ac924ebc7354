// The experiment workbook's run log: a sheet 运行记录 beside sheet data, one
// row per permeability run, numbered over the whole workbook and stored in
// the same save as the run's data row.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "tests/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;
using store_test::ReadBytes;
using xls::CellKind;
using xls::CellValue;

// The statement of a run's data row, its label told apart by its number.
std::string DataRow(int run) {
  return ExperimentRowStatement("第" + std::to_string(run) + "次计算", 52.8302, 0.6054, 61.112, 0.0000989, 7.0119);
}

// A log row of texts that name their column and the run.
std::vector<std::string> LogTexts(int run) {
  std::vector<std::string> texts;
  for (const std::string& column : RunLogColumns()) texts.push_back(column + "#" + std::to_string(run));
  return texts;
}

std::vector<xls::Row> Sheet(const std::string& name) {
  return xls::Workbook::Parse(ReadBytes(kExperimentWorkbook)).ReadSheet(name);
}

// The 序号 of every log row, as the cells hold them.
std::vector<CellValue> Numbers(const std::vector<xls::Row>& log, std::size_t column = 0) {
  std::vector<CellValue> numbers;
  for (std::size_t r = 1; r < log.size(); ++r) numbers.push_back(log[r][column]);
  return numbers;
}

class RunLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.Path());
    WorkbookStore::RunStatement(kExperimentWorkbook, ExperimentTableStatement());
  }
  void TearDown() override { fs::current_path(previous_); }

  // Runs one statement on the experiment workbook, as a hand edit would.
  static void Edit(const std::string& statement) {
    ASSERT_EQ(WorkbookStore::TryRunStatement(kExperimentWorkbook, statement), std::nullopt) << statement;
  }

  ScratchDir dir_{"quorvel-run-log"};
  fs::path previous_;
};

TEST_F(RunLogTest, TheFirstRunMakesTheLogWithItsHeaderAndEachRunAddsANumberedRow) {
  const std::vector<xls::Row> dataBefore = Sheet("data");
  for (int run = 1; run <= 3; ++run) {
    const RecordedRun recorded = RecordExperimentRun(DataRow(run), LogTexts(run));
    EXPECT_EQ(recorded.failure, std::nullopt);
    EXPECT_EQ(recorded.logFailure, std::nullopt);
  }
  const std::vector<xls::Row> log = Sheet(kRunLogTable);
  ASSERT_EQ(log.size(), 4u);
  std::vector<std::string> header = {kRunLogNumberColumn};
  header.insert(header.end(), RunLogColumns().begin(), RunLogColumns().end());
  ASSERT_EQ(log[0].size(), header.size());
  for (std::size_t c = 0; c < header.size(); ++c) EXPECT_EQ(log[0][c].text, header[c]);
  for (int run = 1; run <= 3; ++run) {
    const xls::Row& row = log[static_cast<std::size_t>(run)];
    EXPECT_EQ(row[0].kind, CellKind::Number);
    EXPECT_EQ(row[0].number, run);
    for (std::size_t c = 1; c < header.size(); ++c) EXPECT_EQ(row[c].text, LogTexts(run)[c - 1]);
  }
  // Sheet data gets its rows exactly as without the log.
  const std::vector<xls::Row> data = Sheet("data");
  ASSERT_EQ(data.size(), dataBefore.size() + 3);
  EXPECT_EQ(data[3][0].text, "第3次计算");
  EXPECT_EQ(data[3][5].number, 7.0119);
}

// The log's columns in reverse order, 序号 among them, as another program
// may have laid them out.
std::string ReversedLogTable() {
  std::vector<std::string> columns = RunLogColumns();
  columns.insert(columns.begin() + 3, kRunLogNumberColumn);
  std::string statement = std::string("CREATE TABLE ") + kRunLogTable + " (";
  for (auto column = columns.rbegin(); column != columns.rend(); ++column) {
    if (column != columns.rbegin()) statement += ",";
    statement += "\"" + *column + "\" " + (*column == kRunLogNumberColumn ? "NUMBER" : "TEXT");
  }
  return statement + ")";
}

std::string LogInsert(const std::string& column, const std::string& value) {
  return std::string("INSERT INTO ") + kRunLogTable + "(\"" + column + "\") VALUES (" + value + ")";
}

TEST_F(RunLogTest, NumbersNeverRestartAndFollowTheLargestFoundWhateverHandsDid) {
  struct Case {
    const char* meaning;
    std::vector<std::string> edits;  // run on the workbook after two runs, before the third
    CellValue expected;              // the third run's 序号
  };
  const Case cases[] = {
      {"a log of earlier launches, its numbers in order", {}, CellValue::Number(3)},
      {"rows deleted: the largest number left is in the middle",
       {LogInsert(kRunLogNumberColumn, "17"), LogInsert(kRunLogNumberColumn, "4")}, CellValue::Number(18)},
      {"a whole number typed as text counts", {LogInsert("时间", "'x'"), LogInsert(kRunLogNumberColumn, "'25'")},
       CellValue::Text("26")},
      {"a 序号 typed over with words: passed over, and the column then takes texts",
       {LogInsert("时间", "'x'"), LogInsert(kRunLogNumberColumn, "'abc'")}, CellValue::Text("3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    fs::remove(kExperimentWorkbook);
    WorkbookStore::RunStatement(kExperimentWorkbook, ExperimentTableStatement());
    ASSERT_EQ(RecordExperimentRun(DataRow(1), LogTexts(1)).failure, std::nullopt);
    ASSERT_EQ(RecordExperimentRun(DataRow(2), LogTexts(2)).failure, std::nullopt);
    for (const std::string& edit : c.edits) Edit(edit);
    const RecordedRun recorded = RecordExperimentRun(DataRow(3), LogTexts(3));
    EXPECT_EQ(recorded.failure, std::nullopt);
    EXPECT_EQ(recorded.logFailure, std::nullopt);
    const std::vector<CellValue> numbers = Numbers(Sheet(kRunLogTable));
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back().kind, c.expected.kind);
    EXPECT_EQ(numbers.back().number, c.expected.number);
    EXPECT_EQ(numbers.back().text, c.expected.text);
    EXPECT_EQ(Sheet("data").size(), 4u);
  }
}

TEST_F(RunLogTest, ALogWithItsColumnsMovedIsWrittenByItsHeader) {
  Edit(ReversedLogTable());
  Edit(LogInsert(kRunLogNumberColumn, "41"));
  ASSERT_EQ(RecordExperimentRun(DataRow(1), LogTexts(1)).logFailure, std::nullopt);
  const std::vector<xls::Row> log = Sheet(kRunLogTable);
  ASSERT_EQ(log.size(), 3u);
  for (std::size_t c = 0; c < log[0].size(); ++c) {
    const std::string& column = log[0][c].text;
    SCOPED_TRACE(column);
    if (column == kRunLogNumberColumn) {
      EXPECT_EQ(log[2][c].number, 42);
    } else {
      EXPECT_EQ(log[2][c].text, column + "#1");
    }
  }
}

TEST_F(RunLogTest, ALogEditedBeyondUseCostsTheRunOnlyItsLogRow) {
  Edit(std::string("CREATE TABLE ") + kRunLogTable + " (\"序号\" NUMBER,\"时间\" TEXT)");
  const RecordedRun recorded = RecordExperimentRun(DataRow(1), LogTexts(1));
  EXPECT_EQ(recorded.failure, std::nullopt);
  ASSERT_TRUE(recorded.logFailure.has_value());
  EXPECT_NE(recorded.logFailure->find("没有列"), std::string::npos) << *recorded.logFailure;
  EXPECT_EQ(Sheet("data").size(), 2u);
  EXPECT_EQ(Sheet(kRunLogTable).size(), 1u);
}

TEST_F(RunLogTest, AWorkbookOfAnotherProgramKeepsEverySheetItHas) {
  Edit("CREATE TABLE 样品台账 (编号 TEXT,备注 TEXT)");
  Edit("INSERT INTO 样品台账(编号,备注) VALUES ('A-3','雨后')");
  ASSERT_EQ(RecordExperimentRun(DataRow(1), LogTexts(1)).failure, std::nullopt);
  const xls::Workbook book = xls::Workbook::Parse(ReadBytes(kExperimentWorkbook));
  EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"data", "样品台账", kRunLogTable}));
  const std::vector<xls::Row> kept = book.ReadSheet("样品台账");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1][0].text, "A-3");
  EXPECT_EQ(kept[1][1].text, "雨后");
}

// Killed at any moment, a run leaves both its rows or neither.
TEST_F(RunLogTest, AKillLeavesTheDataRowAndItsLogRowTogether) {
  std::size_t recorded = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int run = 1;; ++run) (void)RecordExperimentRun(DataRow(run), LogTexts(run));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 37 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::vector<xls::Row> data = Sheet("data");
    const std::vector<xls::Row> log = data.size() > 1 ? Sheet(kRunLogTable) : std::vector<xls::Row>{};
    ASSERT_EQ(log.empty() ? 0 : log.size() - 1, data.size() - 1);
    for (std::size_t r = 1; r < log.size(); ++r) {
      EXPECT_EQ(log[r][0].number, static_cast<double>(r));
      EXPECT_EQ(log[r][2].text, "参数#" + std::to_string(r));
      EXPECT_EQ(data[r][0].text, "第" + std::to_string(r) + "次计算");
    }
    recorded += data.size() - 1;
    fs::remove(kExperimentWorkbook);
    WorkbookStore::RunStatement(kExperimentWorkbook, ExperimentTableStatement());
  }
  EXPECT_GT(recorded, 6u) << "the kills came before any run was recorded";
}

}  // namespace
