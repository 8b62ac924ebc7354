// The connection to one workbook file, in the manner of an ODBC database
// connection: opened with a connection text, one statement at a time, and
// closed. The statements of a connection are applied together when it
// closes; a connection destroyed without closing changes nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "base/exception.h"
#include "store/sql_parser.h"

// The one driver a connection text may name.
inline constexpr char kExcelDriver[] = "MICROSOFT EXCEL DRIVER (*.XLS)";

class CDatabase {
 public:
  enum OpenOptions : unsigned { noOdbcDialog = 8 };

  CDatabase();
  ~CDatabase();  // releases the connection; pending statements are dropped
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Connects with e.g.
  // DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DSN='';FIRSTROWHASNAMES=1;
  // READONLY=FALSE;CREATE_DB="f.xls";DBQ=f.xls
  // True when connected. Raises CDBException with a text naming the file.
  bool OpenEx(const std::string& connect, unsigned options);
  // One statement of the forms CREATE TABLE and INSERT INTO. Raises
  // CDBException when it is rejected; the connection stays usable.
  void ExecuteSQL(const std::string& statement);
  // The row statement statement.Text(), as the text would be executed,
  // refusals included, without the round trip through the text where it
  // is not needed.
  void ExecuteSQL(const sql::NumberRow& statement);
  // Writes the statements' changes atomically and disconnects. Harmless
  // when not connected. Raises CDBException when the file cannot be written
  // (the connection is released all the same).
  void Close();
  bool IsOpen() const;
  // Whether the workbook holds the table (its sheet), tables this
  // connection created included.
  bool HasTable(const std::string& table);
  // The largest number under a column of a table, the column found by its
  // header wherever it stands: numbers, and texts of whole numbers (a cell
  // typed over by hand); nullopt when the table, the column or any such
  // value is missing. The rows this connection added count too.
  std::optional<double> LargestNumberIn(const std::string& table, const std::string& column);
  // How long OpenEx waits while another connection, in this or another
  // process, holds the workbook; zero: it fails at once instead.
  void SetLockWait(std::chrono::milliseconds wait);
  // The appends to come form one block of that many rows, which the caller
  // stores together or not at all: the first append of the block is refused
  // when the sheet cannot hold the whole block. Needs an open connection.
  void ExpectRows(std::size_t rows);

  // The wait a connection has unless told otherwise.
  static constexpr std::chrono::milliseconds kDefaultLockWait{10000};

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::chrono::milliseconds m_lockWait = kDefaultLockWait;
};
