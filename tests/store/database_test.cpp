#include "store/database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "store/file_lock.h"
#include "store/xls/compound.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "store_test_support.h"

namespace {

using store_test::ReadBytes;
using store_test::ReadDataSheet;
using store_test::VersionOf;
using store_test::WriteBytes;
using xls::CellValue;

const char kCreate[] = "CREATE TABLE data (name TEXT,value NUMBER,note TEXT)";

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CDBException& e) {
    return e.Message();
  }
  return "(no failure)";
}

class DatabaseTest : public store_test::TempDirTest {
 protected:
  void Open(CDatabase& database, const std::string& file) {
    ASSERT_TRUE(database.OpenEx(WorkbookStore::ConnectionText(file), CDatabase::noOdbcDialog));
  }
  // A workbook holding the table data with the given rows below the header.
  void MakeWorkbook(const std::string& file, const xls::Row& header,
                    const std::vector<xls::Row>& rows) {
    xls::Workbook workbook = xls::Workbook::New();
    workbook.AddSheet("data", header);
    if (!rows.empty()) workbook.AppendRows("data", rows);
    WriteBytes(file, workbook.Serialize());
  }
};

TEST_F(DatabaseTest, RefusesMalformedConnectionTextsBeforeTouchingAnything) {
  const std::string f = PathOf("a.xls");
  const std::string driver = "DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};";
  struct Case {
    std::string connect;
    const char* message;
  };
  const Case cases[] = {
      {"", "连接文本为空"},
      {"DRIVER", "“DRIVER”缺少“=”"},
      {driver + "DBQ", "“DBQ”缺少“=”"},
      {driver + "=x;DBQ=" + f, "缺少设置名"},
      {"DBQ=" + f, "缺少 DRIVER"},
      {"DRIVER={MICROSOFT ACCESS DRIVER (*.MDB)};DBQ=" + f, "只支持驱动程序"},
      {"DRIVER={MICROSOFT EXCEL DRIVER (*.XLS);DBQ=" + f, "没有配对的“}”"},
      {driver + "READONLY=FALSE", "缺少 DBQ"},
      {driver + "DBQ=", "缺少 DBQ"},
      {driver + "DBQ=" + dir_.string() + "/", "不是文件名"},
      {driver + "DSN=Excel Files;DBQ=" + f, "不支持数据源名称 DSN=Excel Files"},
      {driver + "FIRSTROWHASNAMES=0;DBQ=" + f, "FIRSTROWHASNAMES 只能是 1"},
      {driver + "READONLY=NO;DBQ=" + f, "READONLY 只能是 TRUE 或 FALSE"},
      {driver + "CREATE_DB=\"" + PathOf("b.xls") + "\";DBQ=" + f, "CREATE_DB 与 DBQ 必须是同一个文件"},
      {driver + "CREATE_DB=\"" + f + "\"x;DBQ=" + f, "CREATE_DB 的值后面应为“;”"},
      {driver + "DBQ=" + f + ";dbq=" + f, "设置 dbq 出现了不止一次"},
      {driver + "UID=admin;DBQ=" + f, "未知的设置 UID"},
  };
  for (const Case& c : cases) {
    CDatabase database;
    const std::string message = MessageOf([&] { database.OpenEx(c.connect, CDatabase::noOdbcDialog); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.connect << "\n  message: " << message;
    EXPECT_EQ(message.rfind("连接文本有误：", 0), 0u) << message;
    EXPECT_FALSE(database.IsOpen());
  }
  EXPECT_TRUE(Entries().empty());
}

TEST_F(DatabaseTest, RefusesOpenOptionsOtherThanNoDialog) {
  CDatabase database;
  const std::string message = MessageOf(
      [&] { database.OpenEx(WorkbookStore::ConnectionText(PathOf("a.xls")), 8 | 1); });
  EXPECT_NE(message.find("不支持的连接选项 9"), std::string::npos) << message;
  EXPECT_FALSE(database.IsOpen());
}

TEST_F(DatabaseTest, ReadsSettingsInAnyCaseAndOrder) {
  const std::string f = PathOf("a.xls");
  CDatabase database;
  ASSERT_TRUE(database.OpenEx("dbq=" + f + ";ReadOnly=0;create_db='" + f +
                                  "';driver={Microsoft Excel Driver (*.xls)};",
                              0));
  database.ExecuteSQL(kCreate);
  database.Close();
  EXPECT_EQ(ReadDataSheet(f).size(), 1u);
}

TEST_F(DatabaseTest, ConnectionIsReadOnlyUnlessTheTextSaysOtherwise) {
  const std::string f = PathOf("a.xls");
  MakeWorkbook(f, {CellValue::Text("name")}, {});
  const auto before = ReadBytes(f);
  CDatabase database;
  ASSERT_TRUE(database.OpenEx(
      "DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DSN='';FIRSTROWHASNAMES=1;DBQ=" + f, 8));
  const std::string message = MessageOf([&] { database.ExecuteSQL(kCreate); });
  EXPECT_NE(message.find("以只读方式连接"), std::string::npos) << message;
  database.Close();
  EXPECT_EQ(ReadBytes(f), before);

  CDatabase missing;
  const std::string absent = MessageOf([&] {
    missing.OpenEx("DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DBQ=" + PathOf("b.xls"), 8);
  });
  EXPECT_NE(absent.find("工作簿“" + PathOf("b.xls") + "”：文件不存在"), std::string::npos) << absent;
}

TEST_F(DatabaseTest, StatementsReachTheFileTogetherAtClose) {
  const std::string f = PathOf("a.xls");
  CDatabase database;
  Open(database, f);
  database.ExecuteSQL(kCreate);
  database.ExecuteSQL("INSERT INTO data(name,value,note) VALUES ('第1次',1.5,'x')");
  database.ExecuteSQL("INSERT INTO data(note,name) VALUES ('only','two')");  // order and subset
  EXPECT_FALSE(std::filesystem::exists(f));
  database.Close();
  EXPECT_FALSE(database.IsOpen());

  const std::vector<xls::Row> rows = ReadDataSheet(f);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (xls::Row{CellValue::Text("name"), CellValue::Text("value"), CellValue::Text("note")}));
  EXPECT_EQ(rows[1], (xls::Row{CellValue::Text("第1次"), CellValue::Number(1.5), CellValue::Text("x")}));
  EXPECT_EQ(rows[2], (xls::Row{CellValue::Text("two"), CellValue{}, CellValue::Text("only")}));
}

TEST_F(DatabaseTest, CreateAddsTheTableToAWorkbookThatLacksIt) {
  const std::string f = PathOf("a.xls");
  xls::Workbook workbook = xls::Workbook::New();
  workbook.AddSheet("lab", {CellValue::Text("own"), CellValue::Number(3)});
  WriteBytes(f, workbook.Serialize());
  CDatabase database;
  Open(database, f);
  database.ExecuteSQL(kCreate);
  database.ExecuteSQL("INSERT INTO data(value) VALUES (1)");
  database.Close();
  const xls::Workbook saved = xls::Workbook::Parse(ReadBytes(f));
  EXPECT_EQ(saved.SheetNames(), (std::vector<std::string>{"lab", "data"}));
  EXPECT_EQ(saved.ReadSheet("lab"), (std::vector<xls::Row>{{CellValue::Text("own"), CellValue::Number(3)}}));
  EXPECT_EQ(saved.ReadSheet("data").size(), 2u);
}

// Start-up creates tables that usually exist: that answer comes from the
// sheet list, and the sheets are read only for a statement that needs them.
TEST_F(DatabaseTest, CreatingATableThatExistsReadsOnlyTheSheetList) {
  // A small file is decoded whole at open, a large one only named from its
  // globals: both must behave alike.
  for (const std::size_t rows : {std::size_t{0}, std::size_t{40000}}) {
    SCOPED_TRACE(std::to_string(rows) + " data rows");
    const std::string f = PathOf("a" + std::to_string(rows) + ".xls");
    std::vector<xls::Row> data;
    for (std::size_t i = 0; i < rows; ++i) {
      data.push_back({CellValue::Text("row " + std::to_string(i)), CellValue::Number(0.5 + static_cast<double>(i)),
                      CellValue::Text("a note long enough to make the file large")});
    }
    MakeWorkbook(f, {CellValue::Text("name"), CellValue::Text("value"), CellValue::Text("note")},
                 data);
    // Spoil the sheet's closing EOF record (0A 00 00 00), the last record
    // of the Workbook stream before its zero padding: it becomes an unknown
    // record.
    xls::CompoundEntry root = xls::ReadCompoundFile(ReadBytes(f));
    bool spoiled = false;
    for (xls::CompoundEntry& entry : root.children) {
      if (entry.name != "Workbook") continue;
      const auto last = std::find_if(entry.data.rbegin(), entry.data.rend(),
                                     [](std::uint8_t b) { return b != 0; });
      ASSERT_NE(last, entry.data.rend());
      const auto eof = static_cast<std::size_t>(entry.data.rend() - last) - 1;
      ASSERT_EQ(entry.data[eof], 0x0A);
      entry.data[eof] = 0x0B;
      spoiled = true;
    }
    ASSERT_TRUE(spoiled);
    const std::vector<std::uint8_t> bytes = xls::WriteCompoundFile(root);
    WriteBytes(f, bytes);
    ASSERT_THROW(xls::Workbook::Parse(bytes), xls::FormatError);
    if (rows > 0) {
      ASSERT_GT(bytes.size(), 2u * 1024 * 1024);  // past the size decoded at open
    }
    const auto before = VersionOf(f);
    CDatabase database;
    Open(database, f);
    EXPECT_NE(MessageOf([&] { database.ExecuteSQL(kCreate); }).find("已存在"), std::string::npos);
    EXPECT_NE(MessageOf([&] { database.ExecuteSQL("INSERT INTO data(value) VALUES (1)"); })
                  .find("无法读取"),
              std::string::npos);
    database.Close();
    EXPECT_EQ(VersionOf(f), before);
    EXPECT_EQ(ReadBytes(f), bytes);
  }
}

// A large workbook is named from its globals at open and decoded whole at
// its first row statement, taking the globals read at open where the file
// still begins with them: either way the row lands as a decoding of the
// file as it is then would place it.
TEST_F(DatabaseTest, ALargeWorkbookIsAppendedToAsAFreshDecodingOfItWould) {
  const auto workbook = [](const std::string& label) {
    std::vector<xls::Row> data;
    for (std::size_t i = 0; i < 40000; ++i) {
      data.push_back({CellValue::Text(label + std::to_string(i % 3000)), CellValue::Number(0.5 + static_cast<double>(i)),
                      CellValue::Text("a note long enough to make the file large")});
    }
    xls::Workbook book = xls::Workbook::New();
    book.AddSheet("data", {CellValue::Text("name"), CellValue::Text("value"), CellValue::Text("note")});
    book.AppendRows("data", data);
    return book.Serialize();
  };
  const std::vector<std::uint8_t> opened = workbook("row ");
  const std::vector<std::uint8_t> other = workbook("other row ");
  ASSERT_GT(opened.size(), 2u * 1024 * 1024);  // past the size decoded at open
  const xls::Row row = {CellValue::Text("row 7"), CellValue::Number(2.5)};
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* sinceOpen;  // written in place after the open; null: none
  };
  const Case cases[] = {{"unchanged since the open", nullptr}, {"rewritten in place since the open", &other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = PathOf("a.xls");
    WriteBytes(f, opened);
    CDatabase database;
    Open(database, f);
    if (c.sinceOpen != nullptr) WriteBytes(f, *c.sinceOpen);
    database.ExecuteSQL("INSERT INTO data(name,value) VALUES ('row 7',2.5)");
    database.Close();
    xls::Workbook expected = xls::Workbook::Parse(c.sinceOpen != nullptr ? *c.sinceOpen : opened);
    expected.AppendRows("data", {row});
    EXPECT_TRUE(ReadBytes(f) == expected.Serialize());
  }
}

TEST_F(DatabaseTest, RejectedStatementsNameTheFaultAndLeaveTheConnectionUsable) {
  const std::string f = PathOf("a.xls");
  MakeWorkbook(f, {CellValue::Text("name"), CellValue::Text("value")},
               {{CellValue::Text("first"), CellValue::Number(1)}});
  CDatabase database;
  Open(database, f);
  struct Case {
    const char* statement;
    const char* message;
  };
  const Case cases[] = {
      {"CREATE TABLE data (a TEXT)", "：表 data 已存在。"},
      {"CREATE TABLE DATA (a TEXT)", "：表 DATA 已存在。"},
      {"INSERT INTO other(name) VALUES ('x')", "：表 other 不存在。"},
      {"INSERT INTO data(name,size) VALUES ('x',1)", "：表 data 没有列 size。"},
      {"INSERT INTO data(value) VALUES ('1')", "：列 value 存放数值，不能写入文本 '1'。"},
      {"INSERT INTO data(name) VALUES (2)", "：列 name 存放文本，不能写入数值 2.000000。"},
      {"INSERT INTO data(name) VALUES ('x');", "：语句有误：语句末尾不能有“;”"},
      {"INSERT INTO data(name) VALUES (nan)", "：要写入的数值中有无穷大或非数（计算结果超出了数值范围），不能存入工作簿，这一行没有写入。"},
      {"INSERT INTO data(value) VALUES (-nan)", "：要写入的数值中有无穷大或非数（计算结果超出了数值范围），不能存入工作簿，这一行没有写入。"},
  };
  for (const Case& c : cases) {
    const std::string message = MessageOf([&] { database.ExecuteSQL(c.statement); });
    EXPECT_EQ(message.rfind("工作簿“" + f + "”", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.statement << "\n  message: " << message;
  }
  database.ExecuteSQL("INSERT INTO DATA(Value,NAME) VALUES (2,'second')");
  database.Close();
  const std::vector<xls::Row> rows = ReadDataSheet(f);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], (xls::Row{CellValue::Text("second"), CellValue::Number(2)}));
}

// A row of numbers handed over unwritten is executed as its text is: the
// same refusals with the same texts, and the same bytes stored.
TEST_F(DatabaseTest, ARowOfNumbersIsExecutedAsItsText) {
  const std::string f = PathOf("a.xls");
  MakeWorkbook(f, {CellValue::Text("a"), CellValue::Text("b"), CellValue::Text("c")},
               {{CellValue::Text("t"), CellValue::Number(1), CellValue::Number(2)}});
  const auto start = ReadBytes(f);
  const std::string textColumn = "INSERT INTO data(a,b) VALUES (";
  const std::string kept = "INSERT INTO data(b,c) VALUES (";
  const double pair[] = {1.5, 2.25};
  const double edges[] = {0.0078125, -0.0000004};
  const double infinite[] = {std::numeric_limits<double>::infinity(), 1};
  const double one[] = {3};
  const sql::NumberRow rows[] = {
      {textColumn, pair, 6},                         // a text column, the first of its head
      {textColumn, pair, 6},                         // and read from the numbers
      {kept, pair, 6},
      {kept, edges, 6},
      {kept, infinite, 6},                           // not finite
      {"INSERT INTO other(b) VALUES (", one, 6},     // no such table
      {"INSERT INTO data(b,zz) VALUES (", pair, 6},  // no such column
      {kept, one, 6},                                // too few numbers
      {kept, pair, 3},
  };
  // Each way from the same file; what each row gave, then the file.
  const auto run = [&](bool asText) {
    WriteBytes(f, start);
    std::vector<std::string> outcomes;
    CDatabase database;
    const auto execute = [&](const sql::NumberRow& row) {
      if (asText) {
        database.ExecuteSQL(row.Text());
      } else {
        database.ExecuteSQL(row);
      }
    };
    outcomes.push_back(MessageOf([&] { execute(rows[0]); }));  // not open yet
    Open(database, f);
    for (const sql::NumberRow& row : rows) outcomes.push_back(MessageOf([&] { execute(row); }));
    database.Close();
    CDatabase readOnly;
    readOnly.OpenEx("DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DBQ=" + f, 8);
    outcomes.push_back(MessageOf([&] {
      if (asText) {
        readOnly.ExecuteSQL(rows[0].Text());
      } else {
        readOnly.ExecuteSQL(rows[0]);
      }
    }));
    return std::make_pair(outcomes, ReadBytes(f));
  };
  const auto [textOutcomes, textBytes] = run(true);
  const auto [rowOutcomes, rowBytes] = run(false);
  EXPECT_EQ(rowOutcomes, textOutcomes);
  EXPECT_TRUE(rowBytes == textBytes);
  EXPECT_EQ(std::count(textOutcomes.begin(), textOutcomes.end(), "(no failure)"), 3);
  EXPECT_EQ(ReadDataSheet(f).size(), 5u);
}

// The workbook has no column types: the cells of the last data row decide,
// and a column that is empty there, or a table with no data row, takes
// either kind. Each accepted insert becomes the last data row.
TEST_F(DatabaseTest, ColumnKindComesFromTheLastDataRow) {
  const std::string f = PathOf("a.xls");
  // Earlier rows hold the other kinds: only the last one may count.
  MakeWorkbook(f,
               {CellValue::Number(1), CellValue::Number(2), CellValue::Text("mixed"),
                CellValue::Text("gap")},
               {{CellValue::Number(5), CellValue::Text("x"), CellValue::Text("t"), CellValue::Number(4)},
                {CellValue::Text("t"), CellValue::Number(2), CellValue::Number(3)}});
  CDatabase database;
  Open(database, f);
  struct Case {
    const char* statement;
    const char* failure;  // nullptr when the row is accepted
  };
  const Case cases[] = {
      {"INSERT INTO data(\"1\") VALUES (1)", "列 1 存放文本，不能写入数值 1.000000"},
      {"INSERT INTO data(\"2\") VALUES ('x')", "列 2 存放数值，不能写入文本 'x'"},
      {"INSERT INTO data(mixed) VALUES ('t')", "列 mixed 存放数值，不能写入文本 't'"},
      // gap is empty in the last row; the rejected rows above changed nothing.
      {"INSERT INTO data(\"1\",\"2\",mixed,gap) VALUES ('u',6,7,'g')", nullptr},
      {"INSERT INTO data(gap) VALUES (8)", "列 gap 存放文本，不能写入数值 8.000000"},
      {"INSERT INTO data(\"2\") VALUES (9)", nullptr},
      // Only column 2 is filled in the newest row: the others take either kind.
      {"INSERT INTO data(\"1\",mixed,gap) VALUES (10,'m',11)", nullptr},
      {"INSERT INTO data(\"1\") VALUES ('v')", "列 1 存放数值，不能写入文本 'v'"},
  };
  for (const Case& c : cases) {
    const std::string message = MessageOf([&] { database.ExecuteSQL(c.statement); });
    if (c.failure) {
      EXPECT_NE(message.find(c.failure), std::string::npos) << c.statement << "\n  message: " << message;
    } else {
      EXPECT_EQ(message, "(no failure)") << c.statement;
    }
  }
  database.Close();
  const std::vector<xls::Row> rows = ReadDataSheet(f);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3], (xls::Row{CellValue::Text("u"), CellValue::Number(6), CellValue::Number(7),
                               CellValue::Text("g")}));
  EXPECT_EQ(rows[4], (xls::Row{CellValue{}, CellValue::Number(9)}));
  EXPECT_EQ(rows[5], (xls::Row{CellValue::Number(10), CellValue{}, CellValue::Text("m"),
                               CellValue::Number(11)}));
}

TEST_F(DatabaseTest, ColumnsOfATableWithoutDataRowsTakeEitherKindUntilTheFirstInsert) {
  const std::string f = PathOf("a.xls");
  MakeWorkbook(f, {CellValue::Text("a"), CellValue::Text("b")}, {});
  CDatabase database;
  Open(database, f);
  database.ExecuteSQL("INSERT INTO data(a,b) VALUES (1,'one')");
  EXPECT_NE(MessageOf([&] { database.ExecuteSQL("INSERT INTO data(a) VALUES ('x')"); }).find("列 a 存放数值"),
            std::string::npos);
  EXPECT_NE(MessageOf([&] { database.ExecuteSQL("INSERT INTO data(b) VALUES (2)"); }).find("列 b 存放文本"),
            std::string::npos);
  database.Close();
  EXPECT_EQ(ReadDataSheet(f), (std::vector<xls::Row>{{CellValue::Text("a"), CellValue::Text("b")},
                                                     {CellValue::Number(1), CellValue::Text("one")}}));
}

TEST_F(DatabaseTest, ConnectionDestroyedBeforeCloseChangesNothing) {
  const std::string f = PathOf("a.xls");
  MakeWorkbook(f, {CellValue::Text("name")}, {{CellValue::Text("kept")}});
  const auto before = ReadBytes(f);
  const auto version = VersionOf(f);
  {
    CDatabase database;
    Open(database, f);
    database.ExecuteSQL("INSERT INTO data(name) VALUES ('dropped')");
    EXPECT_THROW(database.ExecuteSQL("INSERT INTO data(name) VALUES (inf)"), CDBException);
  }
  EXPECT_EQ(ReadBytes(f), before);
  EXPECT_EQ(VersionOf(f), version);

  {
    CDatabase database;
    Open(database, PathOf("new.xls"));
    database.ExecuteSQL(kCreate);
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("new.xls")));
}

TEST_F(DatabaseTest, CloseWithNothingChangedWritesNothing) {
  const std::string f = PathOf("a.xls");
  MakeWorkbook(f, {CellValue::Text("name")}, {});
  const auto version = VersionOf(f);
  CDatabase database;
  Open(database, f);
  EXPECT_THROW(database.ExecuteSQL("CREATE TABLE data (name TEXT)"), CDBException);
  database.Close();
  database.Close();  // harmless when closed
  EXPECT_EQ(VersionOf(f), version);

  CDatabase fresh;
  Open(fresh, PathOf("new.xls"));
  fresh.Close();
  EXPECT_FALSE(std::filesystem::exists(PathOf("new.xls")));
}

TEST_F(DatabaseTest, CloseThatCannotWriteFailsAndReleasesTheConnection) {
  const std::filesystem::path sub = dir_ / "sub";
  std::filesystem::create_directory(sub);
  const std::string f = (sub / "a.xls").string();
  CDatabase database;
  Open(database, f);
  database.ExecuteSQL(kCreate);
  std::filesystem::remove_all(sub);
  const std::string message = MessageOf([&] { database.Close(); });
  EXPECT_EQ(message, "无法保存工作簿“" + f + "”：文件或目录不存在；工作簿保持原样。");
  EXPECT_FALSE(database.IsOpen());
  EXPECT_TRUE(Entries().empty());
}

// A block announced with ExpectRows is refused at its first row when the
// sheet cannot hold all of it, and stored whole when it can.
TEST_F(DatabaseTest, ABlockOfRowsIsRefusedWholeWhenTheSheetCannotHoldIt) {
  struct Case {
    const char* name;
    std::size_t dataRows;  // in the file, below the header
    bool fits;
  };
  constexpr std::size_t kBlock = 50;
  const Case cases[] = {
      {"room for exactly the block", xls::kMaxRows - 1 - kBlock, true},
      {"one row short", xls::kMaxRows - kBlock, false},
      {"full", xls::kMaxRows - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = PathOf(std::string(c.name) + ".xls");
    MakeWorkbook(f, {CellValue::Text("value")},
                 std::vector<xls::Row>(c.dataRows, xls::Row{CellValue::Number(7)}));
    const auto version = VersionOf(f);
    CDatabase database;
    Open(database, f);
    database.ExpectRows(kBlock);
    if (c.fits) {
      for (std::size_t i = 0; i < kBlock; ++i) database.ExecuteSQL("INSERT INTO data(value) VALUES (8)");
      database.Close();
      EXPECT_EQ(ReadDataSheet(f).size(), xls::kMaxRows);
      continue;
    }
    EXPECT_EQ(MessageOf([&] { database.ExecuteSQL("INSERT INTO data(value) VALUES (8)"); }),
              "工作簿“" + f + "”：表 data 在文件中已有 " + std::to_string(c.dataRows + 1) +
                  " 行，而 Excel 97-2003 工作表最多 65536 行（含列名行），放不下一组 50 行，这一组没有写入。");
    database.Close();
    EXPECT_EQ(VersionOf(f), version);
  }
}

TEST_F(DatabaseTest, AppendPastTheSheetsRowLimitStoresNothing) {
  const std::string f = PathOf("a.xls");
  MakeWorkbook(f, {CellValue::Text("value")},
               std::vector<xls::Row>(xls::kMaxRows - 2, xls::Row{CellValue::Number(7)}));
  {
    CDatabase database;
    Open(database, f);
    database.ExecuteSQL("INSERT INTO data(value) VALUES (8)");  // row 65536, the last
    const std::string message = MessageOf([&] { database.ExecuteSQL("INSERT INTO data(value) VALUES (9)"); });
    EXPECT_EQ(message, "工作簿“" + f +
                           "”：表 data 在文件中已有 65535 行，本次连接又追加了 1 行，而 Excel 97-2003 "
                           "工作表最多 65536 行（含列名行），本次连接的第 2 行放不下，没有写入。");
    database.Close();
  }
  const std::vector<xls::Row> rows = ReadDataSheet(f);
  ASSERT_EQ(rows.size(), xls::kMaxRows);
  EXPECT_EQ(rows.back(), xls::Row{CellValue::Number(8)});

  const auto version = VersionOf(f);
  CDatabase full;
  Open(full, f);
  EXPECT_EQ(MessageOf([&] { full.ExecuteSQL("INSERT INTO data(value) VALUES (9)"); }),
            "工作簿“" + f + "”：表 data 在文件中已有 65536 行，而 Excel 97-2003 工作表最多 65536 行（含列名行），这一行没有写入。");
  full.Close();
  EXPECT_EQ(VersionOf(f), version);
}

TEST_F(DatabaseTest, LockWaitsForTheHolderThenGivesUpNamingTheWorkbook) {
  const std::string f = PathOf("a.xls");
  std::optional<FileLock> holder = FileLock::Acquire(f, std::chrono::milliseconds(0));
  const std::string message = MessageOf([&] { FileLock::Acquire(f, std::chrono::milliseconds(300)); });
  EXPECT_EQ(message, "工作簿“" + f + "”正被另一个程序（或本程序的另一个实例）使用，等待 300 毫秒后仍未释放，本次没有写入。");
  EXPECT_TRUE(std::filesystem::exists(dir_ / ".a.xls.lock"));

  holder.reset();
  EXPECT_NO_THROW(FileLock::Acquire(f, std::chrono::milliseconds(0)));
}

}  // namespace
