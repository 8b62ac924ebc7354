// The statement language of the workbook store: exactly the two forms the
// program builds,
//   CREATE TABLE <name> (<column> TEXT|NUMBER, ...)
//   INSERT INTO <name>(<column>, ...) VALUES (<'text'>|<number>, ...)
// read by a strict parser that rejects everything else with a Chinese text
// saying what is wrong and where.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/xls/cell.h"

namespace sql {

// A statement that is not one of the two forms. The message names the
// offending token and its position (counted in characters from 1).
class StatementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value "inf" or "nan", as printf writes a number that is not finite.
class NonFiniteNumber : public StatementError {
 public:
  using StatementError::StatementError;
};

enum class ColumnType { Text, Number };

struct ColumnDefinition {
  std::string name;
  ColumnType type = ColumnType::Text;
};

struct CreateTable {
  std::string table;
  std::vector<ColumnDefinition> columns;
};

struct InsertRow {
  std::string table;
  // The same list for every row statement a reader reads with one head.
  std::shared_ptr<const std::vector<std::string>> columns;
  std::vector<xls::CellValue> values;  // one per column, Text or Number
};

using Statement = std::variant<CreateTable, InsertRow>;

// A row statement of numbers as the program builds it, before it is
// written out: the head ("INSERT INTO t(a, b) VALUES (") and the numbers,
// each as C's "%.<decimals>f" writes it, "," between them and ")" after.
// The views must outlive it.
struct NumberRow {
  std::string_view head;
  std::span<const double> numbers;
  int decimals = 6;

  std::string Text() const;
};

// One statement read alone. Throws StatementError.
Statement ParseStatement(std::string_view text);

// Reads the statements of one connection. Its row statements repeat one
// head, the text up to their values ("INSERT INTO t(a, b) VALUES ("), so
// the head of the last row statement read is kept, and a statement that
// begins with the very same text is read from its values on. What it
// reads, or the fault it throws, is what ParseStatement gives.
class StatementReader {
 public:
  Statement Read(std::string_view text);
  // What Read(row.Text()) gives, the same statement or the same fault.
  // Once a statement with the same head has been read, the numbers are
  // taken as their texts read back, without writing the texts.
  Statement Read(const NumberRow& row);

 private:
  // The head as written, and what it names; the text is empty until a row
  // statement has been read.
  std::string headText_;
  std::string table_;
  std::shared_ptr<const std::vector<std::string>> columns_;
};

}  // namespace sql
