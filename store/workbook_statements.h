// The two workbooks of the working directory and the statements the
// program builds for them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

class WorkbookStore;

inline constexpr char kExperimentWorkbook[] = "实验数据.xls";
inline constexpr char kGridWorkbook[] = "实验数据二.xls";

// CREATE TABLE data (参数 TEXT,土壤空隙度 NUMBER,A值 NUMBER,...)
std::string ExperimentTableStatement();
// INSERT INTO data(参数,...) VALUES ('%s',%f,%f,%f,Σ,%f), C locale, where Σ,
// the composition sum, is the shortest text of its single-precision value.
std::string ExperimentRowStatement(const std::string& label, double porosity,
                                   double coefficientA, double permeableShare,
                                   double compositionSum, double permeability);

inline constexpr int kGridColumnCount = 51;
using GridRowValues = std::array<double, kGridColumnCount>;

// CREATE TABLE data ("1" NUMBER,...,"51" NUMBER): the bare numeral names
// quoted, the names themselves 1..51.
std::string GridTableStatement();
// INSERT INTO data("1",...,"51") VALUES (%f,...,%f), C locale.
std::string GridRowStatement(const GridRowValues& values);
// Executes the row's statement on an open store, as its text would be
// executed, without writing the numbers out; catches nothing.
void AppendGridRow(WorkbookStore& store, const GridRowValues& values);

// The run log of the experiment workbook, a sheet beside sheet data: one
// row per permeability run, numbered over the whole workbook.
inline constexpr char kRunLogTable[] = "运行记录";
inline constexpr char kRunLogNumberColumn[] = "序号";
// Its columns after 序号, in order: 时间, 参数, the sample details, every
// input as typed, every result as shown, 程序版本.
const std::vector<std::string>& RunLogColumns();
// CREATE TABLE 运行记录 ("序号" NUMBER,"时间" TEXT,...): 序号 a number, the
// rest texts as they were shown.
std::string RunLogTableStatement();
// INSERT INTO 运行记录("序号",...) VALUES (n,'...',...): one text for each of
// RunLogColumns(), in its order; an apostrophe in a text is doubled.
std::string RunLogRowStatement(double number, const std::vector<std::string>& texts);

// A permeability run recorded in the experiment workbook: its data row
// (ExperimentRowStatement) and its log row, numbered one past the largest
// 序号 found, in one save, so that after any kill both are there or
// neither; the log sheet is created with its first row. `failure`: why
// nothing was stored. `logFailure`: why the data row was stored without
// its log row (a log sheet edited beyond use), which is told but does not
// cost the run its data row.
struct RecordedRun {
  std::optional<std::string> failure;
  std::optional<std::string> logFailure;
};
RecordedRun RecordExperimentRun(const std::string& dataRowStatement, const std::vector<std::string>& logTexts);
