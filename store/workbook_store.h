// One connection to one workbook file of the working directory.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/database.h"

class WorkbookStore {
 public:
  // What Open does while another connection holds the workbook.
  enum class WhenBusy { Wait, Skip };

  explicit WorkbookStore(WhenBusy whenBusy = WhenBusy::Wait);

  // The connection text for a workbook file, built from the template
  // DRIVER={%s};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB="%s";DBQ=%s
  static std::string ConnectionText(const std::string& fileName);

  // Connects with the no-dialog option. True when connected; may raise.
  bool Open(const std::string& fileName);
  // The next `rows` appends are one block, stored together or not at all.
  void ExpectRows(std::size_t rows);
  void Execute(const std::string& statement);  // may raise
  void Execute(const sql::NumberRow& statement);  // as Execute(statement.Text())
  void Close();                                // may raise; no-op when closed
  bool HasTable(const std::string& table);     // may raise
  std::optional<double> LargestNumberIn(const std::string& table, const std::string& column);  // may raise

  // The guarded single statement: open, execute, close; raises nothing.
  // As no one learns its outcome, a workbook another connection holds is
  // skipped at once rather than waited for (start-up's table creation).
  static void RunStatement(const std::string& fileName, const std::string& statement);
  // The same, telling why the statement was not stored (nullopt: stored).
  static std::optional<std::string> TryRunStatement(const std::string& fileName,
                                                    const std::string& statement,
                                                    WhenBusy whenBusy = WhenBusy::Wait);
  // The same for several statements on one connection, stored in one save
  // at its close: `statements` executes them on the open store.
  static std::optional<std::string> TryRun(const std::string& fileName,
                                           const std::function<void(WorkbookStore&)>& statements,
                                           WhenBusy whenBusy = WhenBusy::Wait);

 private:
  CDatabase m_database;
};
