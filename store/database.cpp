#include "store/database.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/ascii.h"
#include "base/number_text.h"
#include "store/file_access.h"
#include "store/file_lock.h"
#include "store/sql_parser.h"
#include "store/workbook_guard.h"
#include "store/xls_workbook.h"

namespace fs = std::filesystem;
using base::EqualsIgnoringAsciiCase;

namespace {

// ---- Connection text -------------------------------------------------------

struct ConnectionSettings {
  bool driverGiven = false;
  std::string file;                     // DBQ
  std::optional<std::string> createDb;  // CREATE_DB
  bool readOnly = true;                 // the driver's default
};

struct Setting {
  std::string keyword;
  std::string value;
};

[[noreturn]] void FailConnection(const std::string& what) {
  throw CDBException("连接文本有误：" + what + "。");
}

// A value is {…}, "…", '…' or bare up to the next ";".
std::string TakeSettingValue(std::string_view text, std::size_t& i) {
  const char open = i < text.size() ? text[i] : '\0';
  const char close = open == '{' ? '}' : open;
  if (open == '{' || open == '"' || open == '\'') {
    const std::size_t end = text.find(close, i + 1);
    if (end == std::string_view::npos) {
      FailConnection("第 " + std::to_string(i + 1) + " 个字符处的“" + std::string(1, open) +
                     "”没有配对的“" + std::string(1, close) + "”");
    }
    std::string value(text.substr(i + 1, end - i - 1));
    i = end + 1;
    return value;
  }
  const std::size_t end = std::min(text.find(';', i), text.size());
  std::string value(text.substr(i, end - i));
  i = end;
  return value;
}

// KEYWORD=value;KEYWORD=value… (a ";" at the very end is allowed, as ODBC
// allows it).
std::vector<Setting> SplitConnectionText(std::string_view text) {
  std::vector<Setting> settings;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t equals = text.find('=', i);
    const std::size_t semicolon = text.find(';', i);
    if (equals == std::string_view::npos || semicolon < equals) {
      FailConnection("“" + std::string(text.substr(i, semicolon - i)) + "”缺少“=”");
    }
    if (equals == i) FailConnection("第 " + std::to_string(i + 1) + " 个字符处缺少设置名");
    Setting setting;
    setting.keyword = std::string(text.substr(i, equals - i));
    i = equals + 1;
    setting.value = TakeSettingValue(text, i);
    settings.push_back(std::move(setting));
    if (i < text.size() && text[i] != ';') {
      FailConnection("设置 " + settings.back().keyword + " 的值后面应为“;”");
    }
    ++i;
  }
  if (settings.empty()) FailConnection("连接文本为空");
  return settings;
}

void ApplySetting(ConnectionSettings& settings, const Setting& setting) {
  const auto is = [&](const char* keyword) { return EqualsIgnoringAsciiCase(setting.keyword, keyword); };
  const std::string& value = setting.value;
  if (is("DRIVER")) {
    if (!EqualsIgnoringAsciiCase(value, kExcelDriver)) {
      FailConnection("只支持驱动程序 {" + std::string(kExcelDriver) + "}，不支持 {" + value + "}");
    }
    settings.driverGiven = true;
  } else if (is("DSN")) {
    if (!value.empty()) FailConnection("不支持数据源名称 DSN=" + value + "，应为 DSN=''");
  } else if (is("FIRSTROWHASNAMES")) {
    if (value != "1") FailConnection("FIRSTROWHASNAMES 只能是 1（第一行是列名），不能是 " + value);
  } else if (is("READONLY")) {
    if (EqualsIgnoringAsciiCase(value, "TRUE") || value == "1") {
      settings.readOnly = true;
    } else if (EqualsIgnoringAsciiCase(value, "FALSE") || value == "0") {
      settings.readOnly = false;
    } else {
      FailConnection("READONLY 只能是 TRUE 或 FALSE，不能是 " + value);
    }
  } else if (is("CREATE_DB")) {
    settings.createDb = value;
  } else if (is("DBQ")) {
    settings.file = value;
  } else {
    FailConnection("未知的设置 " + setting.keyword);
  }
}

ConnectionSettings ParseConnectionText(std::string_view text) {
  ConnectionSettings settings;
  std::vector<std::string> seen;
  for (const Setting& setting : SplitConnectionText(text)) {
    for (const std::string& keyword : seen) {
      if (EqualsIgnoringAsciiCase(keyword, setting.keyword)) {
        FailConnection("设置 " + setting.keyword + " 出现了不止一次");
      }
    }
    seen.push_back(setting.keyword);
    ApplySetting(settings, setting);
  }
  if (!settings.driverGiven) FailConnection("缺少 DRIVER");
  if (settings.file.empty()) FailConnection("缺少 DBQ（工作簿文件名）");
  if (fs::path(settings.file).filename().empty()) FailConnection("DBQ=" + settings.file + " 不是文件名");
  if (settings.createDb && *settings.createDb != settings.file) {
    FailConnection("CREATE_DB 与 DBQ 必须是同一个文件");
  }
  return settings;
}

void RequireSupportedOptions(unsigned options) {
  if ((options & ~unsigned{CDatabase::noOdbcDialog}) != 0) {
    throw CDBException("不支持的连接选项 " + std::to_string(options) +
                       "：只支持 8（不显示对话框）。");
  }
}

// ---- Failures --------------------------------------------------------------

// Whatever fails inside a connection leaves it as a member of the
// framework's failure family.
template <class Action>
decltype(auto) InFailureFamily(const std::string& context, Action&& action) {
  try {
    return action();
  } catch (const CException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw CMemoryException();
  } catch (const std::exception& e) {
    throw CDBException(context + "：" + e.what());
  }
}

// ---- Opening ---------------------------------------------------------------

// A file this small is read and decoded whole at open: finding its sheet
// names alone reads the same tables of the compound file, so that costs
// little more than reading its bytes, and a row statement, which needs it
// decoded, then reads it no second time.
constexpr std::uintmax_t kDecodeAtOnceBelow = 2 * 1024 * 1024;

// ---- Tables ----------------------------------------------------------------

// The workbook carries no column types, so a column's type is read from
// its cell in the last data row (the newest row, whether in the file or
// inserted on this connection): a number there takes no text, a text takes
// no numbers, and an empty cell, or no data row at all, takes either. Only
// the header and that row are read, not the whole sheet.
struct TableColumn {
  std::string name;  // empty when the header cell holds no name
  xls::CellKind kind = xls::CellKind::Empty;
};

struct Table {
  std::string name;
  std::vector<TableColumn> columns;
  // Each named column's position by its name, the first of matching
  // names: a row statement names every column.
  std::unordered_map<std::string, std::size_t, base::NameHash, base::NameEqual> positions;
  std::size_t usedRows = 0;       // rows in the sheet, the header included
  std::vector<xls::Row> pending;  // appended when the connection closes
  // The columns the last row statement named, and where they are.
  std::shared_ptr<const std::vector<std::string>> namedColumns;
  std::vector<std::size_t> namedPositions;
  bool namedInOrder = false;  // the positions are 0, 1, 2, …
};

// Header cells are names; a whole number in a header cell (as a
// spreadsheet program may store the name 1) is the name it prints as.
std::string ColumnName(const xls::CellValue& header) {
  constexpr double kLargestWholeName = 1e15;
  if (header.kind == xls::CellKind::Text) return header.text;
  if (header.kind == xls::CellKind::Number && std::fabs(header.number) < kLargestWholeName &&
      header.number == std::floor(header.number)) {
    return base::FormatInteger(static_cast<long long>(header.number));
  }
  return {};
}

// Column kinds follow the given row; columns past its end take either kind.
void NoteLastRow(Table& table, const xls::Row& row) {
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    table.columns[c].kind = c < row.size() ? row[c].kind : xls::CellKind::Empty;
  }
}

// The header and the last row in use come from the one walk over the
// sheet that the append at close uses again.
Table ReadTable(const xls::Workbook& workbook, const std::string& name) {
  Table table;
  table.name = name;
  const xls::Workbook::TableEdges edges = workbook.Edges(name);
  table.usedRows = edges.usedRows;
  if (table.usedRows == 0) return table;
  for (const xls::CellValue& header : edges.first) {
    table.columns.push_back({ColumnName(header), xls::CellKind::Empty});
    if (!table.columns.back().name.empty()) {
      table.positions.emplace(table.columns.back().name, table.columns.size() - 1);
    }
  }
  if (table.usedRows > 1) NoteLastRow(table, edges.last);
  return table;
}

// How the cells of a number column of a table created here show their
// numbers: with the six decimals the program's statements write ("%f"),
// and the composition sum, which they write with every digit of its
// single-precision value, with nine significant digits.
struct ColumnNumberFormat {
  const char* column;
  const char* format;
};
constexpr char kSixDecimals[] = "0.000000";
constexpr ColumnNumberFormat kOwnNumberFormats[] = {{"土壤机械组成", "0.00000000E+00"}};

std::string NumberFormatOf(const sql::ColumnDefinition& column) {
  if (column.type != sql::ColumnType::Number) return {};
  for (const ColumnNumberFormat& own : kOwnNumberFormats) {
    if (EqualsIgnoringAsciiCase(column.name, own.column)) return own.format;
  }
  return kSixDecimals;
}

std::string Shown(const xls::CellValue& value) {
  if (value.kind == xls::CellKind::Text) return "文本 '" + value.text + "'";
  return "数值 " + base::FormatFixed(value.number, 6);
}

}  // namespace

// ---- The connection --------------------------------------------------------

struct CDatabase::Impl {
  fs::path file;
  bool readOnly = false;
  FileLock lock;  // held from open to close
  // The workbook file as opened under the lock (none when there was none):
  // everything is read from it, and the save replaces it and nothing else.
  std::optional<HeldFile> held;
  // The sheet names of a large file, read from its globals at open; such a
  // file is read and decoded whole only when a statement needs more than
  // the names, so that creating a table that exists costs next to nothing.
  // The globals read then serve that decoding, once.
  std::vector<std::string> sheetNames;
  std::optional<xls::Workbook::FileHead> head;
  std::optional<xls::Workbook> decoded;
  bool changed = false;
  std::size_t blockRows = 0;  // rows the caller appends as one block; 0: none announced
  std::vector<Table> tables;  // the tables INSERT statements have used so far
  sql::StatementReader statements;

  template <class Read>
  auto Decoding(Read read) const {
    try {
      return read();
    } catch (const xls::FormatError& e) {
      throw CDBException(QuotedWorkbook(file) + "无法读取：" + e.what() + "；文件没有改动。");
    }
  }

  // Every check that can refuse comes before the lock, so that a refused
  // connection creates no file, not even the lock file. The file is opened
  // once the lock is held, as no other connection replaces it from then on,
  // and the write check is asked again of the file as opened.
  static std::unique_ptr<Impl> Connect(const ConnectionSettings& settings,
                                       std::chrono::milliseconds lockWait) {
    auto impl = std::make_unique<Impl>();
    impl->file = ResolveWorkbookFile(fs::path(settings.file));
    impl->readOnly = settings.readOnly;
    if (!impl->readOnly) RequireWritable(impl->file);
    impl->lock = FileLock::Acquire(impl->file, lockWait);
    impl->held = OpenHeldFile(impl->file);
    if (!impl->readOnly && impl->held) RequireWritable(impl->file, *impl->held);
    impl->Load(settings.createDb.has_value());
    return impl;
  }

  void Load(bool createWhenMissing) {
    if (!held) {
      if (!createWhenMissing || readOnly) throw Failure("文件不存在");
      decoded = xls::Workbook::New();  // written at close, once it holds a table
      return;
    }
    if (static_cast<std::uintmax_t>(held->status.st_size) < kDecodeAtOnceBelow) {
      try {
        decoded = xls::Workbook::Parse(ReadWholeFile());
        return;
      } catch (const xls::FormatError&) {
        // Opened as a large file is: the globals may still name the sheets,
        // and the fault shows when a statement needs the whole.
      }
    }
    if ((head = xls::Workbook::ReadHeadOfFile(held->fd.Get()))) {
      sheetNames = head->SheetNames();
      return;
    }
    // The globals alone could not tell: the whole reading gives the sheets
    // or the fault, and serves the statements from then on.
    Decoded();
  }

  UnclearedBytes ReadWholeFile() const {
    if (!held) throw Failure("文件不存在");
    return ReadHeldFile(*held, file);
  }

  xls::Workbook& Decoded() {
    if (!decoded) {
      UnclearedBytes bytes = ReadWholeFile();
      decoded = Decoding([&] {
        if (!head) return xls::Workbook::Parse(std::move(bytes));
        return xls::Workbook::Parse(std::move(bytes), *std::exchange(head, std::nullopt));
      });
    }
    return *decoded;
  }

  bool HasTable(const std::string& name) const {
    if (decoded) return decoded->HasSheet(name);
    return std::any_of(sheetNames.begin(), sheetNames.end(), [&](const std::string& sheet) {
      return xls::Workbook::SameSheetName(sheet, name);
    });
  }

  // The largest number under a column, found by its header wherever it
  // stands: numbers, and texts of whole numbers, in the rows stored and in
  // those this connection's statements added; anything else is passed over.
  std::optional<double> LargestNumberIn(const std::string& tableName, const std::string& column) {
    if (!HasTable(tableName)) return std::nullopt;
    const Table& table = TableNamed(tableName);  // its header, and the rows this connection added
    const auto position = table.positions.find(std::string_view(column));
    if (position == table.positions.end()) return std::nullopt;
    const std::size_t at = position->second;
    std::optional<double> largest;
    const auto consider = [&](const xls::CellValue& cell) {
      const std::optional<double> value = NumberOf(cell);
      if (value && (!largest || *value > *largest)) largest = value;
    };
    // Only that column is read: a long log is read in a fraction of the time.
    const std::vector<xls::CellValue> stored = Decoding([&] { return Decoded().ReadColumn(tableName, at); });
    for (std::size_t r = 1; r < stored.size(); ++r) consider(stored[r]);
    for (const xls::Row& row : table.pending) {
      if (at < row.size()) consider(row[at]);
    }
    return largest;
  }

  static std::optional<double> NumberOf(const xls::CellValue& value) {
    if (value.kind == xls::CellKind::Number) {
      return std::isfinite(value.number) ? std::optional<double>(value.number) : std::nullopt;
    }
    if (value.kind != xls::CellKind::Text) return std::nullopt;
    std::string_view text = value.text;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    constexpr std::size_t kMostDigits = 15;  // whole numbers a double holds exactly
    if (text.empty() || text.size() > kMostDigits) return std::nullopt;
    double whole = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      whole = whole * 10 + (c - '0');
    }
    return whole;
  }

  // `text` is the statement's text, or a row of numbers that stands for
  // it.
  template <class Text>
  void Execute(const Text& text) {
    if (readOnly) throw Failure("以只读方式连接，不能执行语句");
    sql::Statement statement;
    try {
      statement = statements.Read(text);
    } catch (const sql::NonFiniteNumber&) {
      // A calculation overflowed; where in the statement it shows is of no use to the user.
      throw Failure("要写入的数值中有无穷大或非数（计算结果超出了数值范围），不能存入工作簿，这一行没有写入");
    } catch (const sql::StatementError& e) {
      throw Failure(std::string("语句有误：") + e.what());
    }
    std::visit([this](auto& parsed) { Apply(parsed); }, statement);
  }

  // As the spreadsheet driver does, a table that exists is not created
  // again.
  void Apply(const sql::CreateTable& statement) {
    if (HasTable(statement.table)) throw Failure("表 " + statement.table + " 已存在");
    xls::Row header;
    std::vector<std::string> formats;
    for (const sql::ColumnDefinition& column : statement.columns) {
      header.push_back(xls::CellValue::Text(column.name));
      formats.push_back(NumberFormatOf(column));
    }
    Decoded().AddSheet(statement.table, header, formats);
    changed = true;
  }

  // The values are moved into the row: the statement is spent.
  void Apply(sql::InsertRow& statement) {
    Table& table = TableNamed(statement.table);
    const std::vector<std::size_t>& positions = PositionsOf(table, statement.columns);
    for (std::size_t k = 0; k < positions.size(); ++k) {
      RequireKindFits(table.columns[positions[k]], statement.values[k]);
    }
    xls::Row row = InTableOrder(table, std::move(statement.values));
    const std::size_t room = std::max(table.pending.size() + 1, blockRows);
    if (table.usedRows + room > xls::kMaxRows) throw RowLimitFailure(table);
    NoteLastRow(table, row);
    table.pending.push_back(std::move(row));
    changed = true;
  }

  // A connection's row statements name the same columns in the same order,
  // so their positions are looked up once; a statement reader hands them
  // the very same list.
  const std::vector<std::size_t>& PositionsOf(
      Table& table, const std::shared_ptr<const std::vector<std::string>>& columns) const {
    if (columns == table.namedColumns) return table.namedPositions;
    if (table.namedColumns == nullptr || *columns != *table.namedColumns) {
      std::vector<std::size_t> positions;
      positions.reserve(columns->size());
      for (const std::string& name : *columns) positions.push_back(ColumnPosition(table, name));
      table.namedPositions = std::move(positions);
      table.namedInOrder = true;
      for (std::size_t k = 0; k < table.namedPositions.size(); ++k) {
        table.namedInOrder = table.namedInOrder && table.namedPositions[k] == k;
      }
    }
    table.namedColumns = columns;
    return table.namedPositions;
  }

  // The statement's values placed under their columns; values that name
  // every column in the table's order, as the program's own do, are the
  // row already.
  static xls::Row InTableOrder(const Table& table, std::vector<xls::CellValue>&& values) {
    if (table.namedInOrder) return std::move(values);
    std::size_t width = 0;
    for (const std::size_t position : table.namedPositions) width = std::max(width, position + 1);
    xls::Row row(width);
    for (std::size_t k = 0; k < values.size(); ++k) row[table.namedPositions[k]] = std::move(values[k]);
    return row;
  }

  // A table is looked for in the workbook at its first row statement only:
  // one read then stays, as no statement takes a table away.
  Table& TableNamed(const std::string& name) {
    for (Table& table : tables) {
      if (EqualsIgnoringAsciiCase(table.name, name)) return table;
    }
    if (!HasTable(name)) throw Failure("表 " + name + " 不存在");
    tables.push_back(ReadTable(Decoded(), name));
    return tables.back();
  }

  std::size_t ColumnPosition(const Table& table, const std::string& name) const {
    const auto found = table.positions.find(std::string_view(name));
    if (found != table.positions.end()) return found->second;
    throw Failure("表 " + table.name + " 没有列 " + name);
  }

  void RequireKindFits(const TableColumn& column, const xls::CellValue& value) const {
    if (value.kind == xls::CellKind::Text && column.kind == xls::CellKind::Number) {
      throw Failure("列 " + column.name + " 存放数值，不能写入" + Shown(value));
    }
    if (value.kind == xls::CellKind::Number && column.kind == xls::CellKind::Text) {
      throw Failure("列 " + column.name + " 存放文本，不能写入" + Shown(value));
    }
  }

  // The rows of all statements go into each sheet at once; the workbook is
  // then written straight into the temporary file that replaces it.
  void Save() {
    try {
      for (const Table& table : tables) {
        if (!table.pending.empty()) Decoded().AppendRows(table.name, table.pending);
      }
      const xls::Workbook& workbook = Decoded();
      ReplaceHeldFile(file, held ? &*held : nullptr, [this] { return lock.HoldAgainAtItsName(); },
                      [&workbook](int fd) { return workbook.WriteTo(fd); });
    } catch (const xls::FormatError& e) {
      throw CDBException("无法保存" + QuotedWorkbook(file) + "：" + e.what() + "；工作簿保持原样。");
    }
  }

  // Tells the rows the file holds and those this connection has added so
  // far, which are written only at its close.
  CDBException RowLimitFailure(const Table& table) const {
    std::string what = "表 " + table.name + " 在文件中已有 " + std::to_string(table.usedRows) + " 行";
    if (!table.pending.empty()) {
      what += "，本次连接又追加了 " + std::to_string(table.pending.size()) + " 行";
    }
    what += "，而 Excel 97-2003 工作表最多 " + std::to_string(xls::kMaxRows) + " 行（含列名行）";
    if (blockRows > table.pending.size() + 1) {
      return Failure(what + "，放不下一组 " + std::to_string(blockRows) + " 行，这一组没有写入");
    }
    if (table.pending.empty()) return Failure(what + "，这一行没有写入");
    return Failure(what + "，本次连接的第 " + std::to_string(table.pending.size() + 1) +
                   " 行放不下，没有写入");
  }

  CDBException Failure(const std::string& what) const {
    return CDBException(QuotedWorkbook(file) + "：" + what + "。");
  }
};

CDatabase::CDatabase() = default;
CDatabase::~CDatabase() = default;

void CDatabase::SetLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

void CDatabase::ExpectRows(std::size_t rows) {
  if (!m_impl) throw CDBException("工作簿连接没有打开，不能预告要追加的行。");
  m_impl->blockRows = rows;
}

bool CDatabase::OpenEx(const std::string& connect, unsigned options) {
  if (m_impl) throw CDBException("工作簿连接已经打开，不能再次打开。");
  m_impl = InFailureFamily("无法连接工作簿", [&] {
    RequireSupportedOptions(options);
    const ConnectionSettings settings = ParseConnectionText(connect);
    return InFailureFamily(QuotedWorkbook(settings.file),
                           [&] { return Impl::Connect(settings, m_lockWait); });
  });
  return true;
}

void CDatabase::ExecuteSQL(const std::string& statement) {
  if (!m_impl) throw CDBException("工作簿连接没有打开，不能执行语句。");
  InFailureFamily(QuotedWorkbook(m_impl->file), [&] { m_impl->Execute(statement); });
}

void CDatabase::ExecuteSQL(const sql::NumberRow& statement) {
  if (!m_impl) throw CDBException("工作簿连接没有打开，不能执行语句。");
  InFailureFamily(QuotedWorkbook(m_impl->file), [&] { m_impl->Execute(statement); });
}

void CDatabase::Close() {
  if (!m_impl) return;
  const std::unique_ptr<Impl> impl = std::move(m_impl);  // released however the save ends
  if (!impl->changed) return;
  InFailureFamily(QuotedWorkbook(impl->file), [&] { impl->Save(); });
}

bool CDatabase::IsOpen() const { return m_impl != nullptr; }

bool CDatabase::HasTable(const std::string& table) {
  if (!m_impl) throw CDBException("工作簿连接没有打开，不能查看其中的表。");
  return InFailureFamily(QuotedWorkbook(m_impl->file), [&] { return m_impl->HasTable(table); });
}

std::optional<double> CDatabase::LargestNumberIn(const std::string& table, const std::string& column) {
  if (!m_impl) throw CDBException("工作簿连接没有打开，不能读取其中的表。");
  return InFailureFamily(QuotedWorkbook(m_impl->file), [&] { return m_impl->LargestNumberIn(table, column); });
}
