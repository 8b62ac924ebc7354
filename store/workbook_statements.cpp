#include "store/workbook_statements.h"

#include <charconv>

#include "base/exception.h"
#include "base/number_text.h"
#include "store/workbook_store.h"

namespace {

// The six decimals of C's "%f".
constexpr int kStatementDecimals = 6;

std::string Number(double value) { return base::FormatFixed(value, kStatementDecimals); }

// The composition sum is a single-precision value of typically 1e-4 to 1e-7,
// which six decimals would cut to a digit or to 0: it is written as the
// shortest text that reads back as the same single-precision value
// ("9.89e-05"), locale-free.
std::string SingleNumber(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
  return std::string(buffer, result.ptr);
}

// A name between double quotes, which the parser reads as a name whatever
// it holds.
std::string QuotedName(const std::string& name) {
  std::string quoted(1, '"');
  quoted += name;
  quoted += '"';
  return quoted;
}

// A text between apostrophes, an apostrophe in it doubled.
std::string TextLiteral(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  return literal + "'";
}

// "1","2",…,"51": the bare numerals quoted, so that the parser reads them as
// names.
std::string GridColumnName(int column) { return QuotedName(base::FormatInteger(column)); }

// The same up to the values every time: made once.
const std::string& GridRowHead() {
  static const std::string head = [] {
    std::string text = "INSERT INTO data(";
    for (int column = 1; column <= kGridColumnCount; ++column) {
      if (column > 1) text += ",";
      text += GridColumnName(column);
    }
    return text + ") VALUES (";
  }();
  return head;
}

sql::NumberRow GridRow(const GridRowValues& values) {
  return {GridRowHead(), values, kStatementDecimals};
}

}  // namespace

std::string ExperimentTableStatement() {
  return "CREATE TABLE data (参数 TEXT,土壤空隙度 NUMBER,A值 NUMBER,透水土粒数量 NUMBER,"
         "土壤机械组成 NUMBER,土壤渗透率 NUMBER)";
}

std::string ExperimentRowStatement(const std::string& label, double porosity,
                                   double coefficientA, double permeableShare,
                                   double compositionSum, double permeability) {
  return "INSERT INTO data(参数,土壤空隙度,A值,透水土粒数量,土壤机械组成,土壤渗透率) VALUES ('" +
         label + "'," + Number(porosity) + "," + Number(coefficientA) + "," +
         Number(permeableShare) + "," + SingleNumber(compositionSum) + "," + Number(permeability) + ")";
}

std::string GridTableStatement() {
  std::string statement = "CREATE TABLE data (";
  for (int column = 1; column <= kGridColumnCount; ++column) {
    if (column > 1) statement += ",";
    statement += GridColumnName(column) + " NUMBER";
  }
  return statement + ")";
}

std::string GridRowStatement(const GridRowValues& values) { return GridRow(values).Text(); }

void AppendGridRow(WorkbookStore& store, const GridRowValues& values) {
  store.Execute(GridRow(values));
}

const std::vector<std::string>& RunLogColumns() {
  static const std::vector<std::string> columns = {
      "时间", "参数", "样品名称", "上界深度", "下界深度", "采样日期", "操作者", "备注",
      "土粒密度", "土壤容重", ">1.0mm", "1.0～0.5mm", "0.5～0.25mm", "0.25～0.10mm", "0.10～0.05mm",
      "0.05～0.01mm", "0.01～0.003mm", "0.003～0.001mm", "<0.001mm",
      "K (%)", "ε (%)", "δ (%)", "β (%)", "γ (%)", "A", "Kmax (%)", "λij (%)", "Σ di² λi % (cm²)",
      "u (mm/min)", "程序版本"};
  return columns;
}

std::string RunLogTableStatement() {
  std::string statement = "CREATE TABLE ";
  statement += kRunLogTable;
  statement += " (";
  statement += QuotedName(kRunLogNumberColumn);
  statement += " NUMBER";
  for (const std::string& column : RunLogColumns()) {
    statement += ',';
    statement += QuotedName(column);
    statement += " TEXT";
  }
  statement += ')';
  return statement;
}

namespace {

// The log row's statement with 序号 written as `number`, a literal.
std::string RunLogRow(const std::string& number, const std::vector<std::string>& texts) {
  std::string statement = "INSERT INTO ";
  statement += kRunLogTable;
  statement += '(';
  statement += QuotedName(kRunLogNumberColumn);
  for (const std::string& column : RunLogColumns()) {
    statement += ',';
    statement += QuotedName(column);
  }
  statement += ") VALUES (";
  statement += number;
  for (const std::string& text : texts) {
    statement += ',';
    statement += TextLiteral(text);
  }
  statement += ')';
  return statement;
}

}  // namespace

std::string RunLogRowStatement(double number, const std::vector<std::string>& texts) {
  return RunLogRow(base::FormatFixed(number, 0), texts);
}

namespace {

// The log row, numbered: 序号 is a number, unless a text typed over it by
// hand in the last row makes the column take texts only; it is then
// written as its text.
void AppendLogRow(WorkbookStore& store, const std::vector<std::string>& texts) {
  if (!store.HasTable(kRunLogTable)) store.Execute(RunLogTableStatement());
  const double number = store.LargestNumberIn(kRunLogTable, kRunLogNumberColumn).value_or(0) + 1;
  try {
    store.Execute(RunLogRowStatement(number, texts));
  } catch (const CException&) {
    store.Execute(RunLogRow(TextLiteral(base::FormatFixed(number, 0)), texts));
  }
}

}  // namespace

RecordedRun RecordExperimentRun(const std::string& dataRowStatement, const std::vector<std::string>& logTexts) {
  RecordedRun recorded;
  recorded.failure = WorkbookStore::TryRun(kExperimentWorkbook, [&](WorkbookStore& store) {
    store.Execute(dataRowStatement);
    try {
      AppendLogRow(store, logTexts);
    } catch (const CException& failure) {
      recorded.logFailure = failure.Message();
    }
  });
  if (recorded.failure) recorded.logFailure.reset();  // nothing was stored
  return recorded;
}
