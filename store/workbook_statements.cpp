#include "store/workbook_statements.h"

#include <charconv>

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

// "1","2",…,"51": the bare numerals quoted, so that the parser reads them as
// names.
std::string GridColumnName(int column) {
  std::string name = "\"";
  name += base::FormatInteger(column);
  name += '"';
  return name;
}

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
