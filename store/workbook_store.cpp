#include "store/workbook_store.h"

#include <new>

std::string WorkbookStore::ConnectionText(const std::string& fileName) {
  return std::string("DRIVER={") + kExcelDriver + "};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;" +
         "CREATE_DB=\"" + fileName + "\";DBQ=" + fileName;
}

WorkbookStore::WorkbookStore(WhenBusy whenBusy) {
  if (whenBusy == WhenBusy::Skip) m_database.SetLockWait(std::chrono::milliseconds(0));
}

bool WorkbookStore::Open(const std::string& fileName) {
  return m_database.OpenEx(ConnectionText(fileName), CDatabase::noOdbcDialog);
}

void WorkbookStore::ExpectRows(std::size_t rows) { m_database.ExpectRows(rows); }

void WorkbookStore::Execute(const std::string& statement) { m_database.ExecuteSQL(statement); }

void WorkbookStore::Execute(const sql::NumberRow& statement) { m_database.ExecuteSQL(statement); }

void WorkbookStore::Close() { m_database.Close(); }

void WorkbookStore::RunStatement(const std::string& fileName, const std::string& statement) {
  (void)TryRunStatement(fileName, statement, WhenBusy::Skip);  // the guarded statement reports nothing
}

std::optional<std::string> WorkbookStore::TryRunStatement(const std::string& fileName,
                                                          const std::string& statement,
                                                          WhenBusy whenBusy) {
  return TryRun(fileName, [&](WorkbookStore& store) { store.Execute(statement); }, whenBusy);
}

std::optional<std::string> WorkbookStore::TryRun(const std::string& fileName,
                                                 const std::function<void(WorkbookStore&)>& statements,
                                                 WhenBusy whenBusy) {
  try {
    WorkbookStore store(whenBusy);
    const bool opened = store.Open(fileName);
    if (opened) statements(store);
    store.Close();
    if (!opened) return "未能连接工作簿“" + fileName + "”。";
    return std::nullopt;
  } catch (const CException& failure) {
    return failure.Message();
  } catch (const std::bad_alloc&) {
    return CMemoryException().Message();
  }
}

bool WorkbookStore::HasTable(const std::string& table) { return m_database.HasTable(table); }

std::optional<double> WorkbookStore::LargestNumberIn(const std::string& table, const std::string& column) {
  return m_database.LargestNumberIn(table, column);
}
