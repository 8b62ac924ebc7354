#include "store/sql_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "store/workbook_statements.h"

namespace {

using sql::ParseStatement;
using xls::CellValue;

TEST(SqlParser, ReadsTheExperimentStatements) {
  const auto create = std::get<sql::CreateTable>(ParseStatement(ExperimentTableStatement()));
  EXPECT_EQ(create.table, "data");
  ASSERT_EQ(create.columns.size(), 6u);
  EXPECT_EQ(create.columns[0].name, "参数");
  EXPECT_EQ(create.columns[0].type, sql::ColumnType::Text);
  EXPECT_EQ(create.columns[2].name, "A值");
  EXPECT_EQ(create.columns[5].name, "土壤渗透率");
  EXPECT_EQ(create.columns[5].type, sql::ColumnType::Number);

  const auto insert = std::get<sql::InsertRow>(
      ParseStatement(ExperimentRowStatement("第3次计算", 45.1234016, -2.5, 0, 1e6, 0.00000049)));
  EXPECT_EQ(insert.table, "data");
  ASSERT_EQ(insert.columns->size(), 6u);
  EXPECT_EQ((*insert.columns)[1], "土壤空隙度");
  const std::vector<CellValue> expected = {CellValue::Text("第3次计算"), CellValue::Number(45.123402),
                                           CellValue::Number(-2.5),     CellValue::Number(0),
                                           CellValue::Number(1e6),      CellValue::Number(0)};
  EXPECT_EQ(insert.values, expected);
}

// The composition sum is written as the shortest text of a single, often
// with an exponent.
TEST(SqlParser, ReadsTheCompositionSumInEveryFormItTakes) {
  const float sums[] = {0.0000989f, 0.00000049f, -0.0000145f, 1.0f / 3.0f, 0.0f, 1e-30f, 3e+20f};
  for (const float sum : sums) {
    const std::string statement =
        ExperimentRowStatement("第1次计算", 1, 2, 3, static_cast<double>(sum), 5);
    SCOPED_TRACE(statement);
    const auto insert = std::get<sql::InsertRow>(ParseStatement(statement));
    ASSERT_EQ(insert.values.size(), 6u);
    EXPECT_EQ(insert.values[4].kind, xls::CellKind::Number);
    EXPECT_EQ(static_cast<float>(insert.values[4].number), sum);
  }
}

TEST(SqlParser, ReadsTheGridStatementsWithTheirNumeralNames) {
  const auto create = std::get<sql::CreateTable>(ParseStatement(GridTableStatement()));
  ASSERT_EQ(create.columns.size(), 51u);
  GridRowValues values{};
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = 21.5 + 0.125 * static_cast<double>(k);  // exact in six decimals
  const auto insert = std::get<sql::InsertRow>(ParseStatement(GridRowStatement(values)));
  ASSERT_EQ(insert.columns->size(), 51u);
  for (std::size_t k = 0; k < 51; ++k) {
    EXPECT_EQ(create.columns[k].name, std::to_string(k + 1));
    EXPECT_EQ(create.columns[k].type, sql::ColumnType::Number);
    EXPECT_EQ((*insert.columns)[k], std::to_string(k + 1));
    EXPECT_EQ(insert.values[k], CellValue::Number(values[k]));
  }
}

TEST(SqlParser, ReadsTheLiteralForms) {
  struct Case {
    const char* literal;
    CellValue value;
  };
  const Case cases[] = {
      {"'it''s'", CellValue::Text("it's")},  {"''", CellValue::Text("")},
      {"'a,b)'", CellValue::Text("a,b)")},   {"''''", CellValue::Text("'")},
      {"'''a'''", CellValue::Text("'a'")},   {"'土''''壤'", CellValue::Text("土''壤")},
      {"42", CellValue::Number(42)},
      {"-0.5", CellValue::Number(-0.5)},     {"+7.", CellValue::Number(7)},
      {".25", CellValue::Number(0.25)},      {"1.5e3", CellValue::Number(1500)},
      {"2E-2", CellValue::Number(0.02)},     {"-1e+2", CellValue::Number(-100)},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("INSERT INTO t(x) VALUES (") + c.literal + ")";
    const auto insert = std::get<sql::InsertRow>(ParseStatement(text));
    EXPECT_EQ(insert.values.at(0), c.value) << text;
  }
}

// Every number is read to the double from_chars gives, bit for bit, whether
// it takes the short way (up to 19 digits, exact in 53 bits, at most 22
// decimals, no exponent) or not; the edges of the short way are rows here.
TEST(SqlParser, ReadsNumbersAsFromCharsDoes) {
  std::vector<std::string> texts = {
      "9007199254740992",         "9007199254740993",       "-9007199254740993.0",
      "1234567890123456789",      "12345678901234567890",   "0.0000000000000000000001",
      "0.00000000000000000000001", "000123.4500",           "-0.000000",
      "0.1",                      "52.898400",              "4503599627370497.5",
      "0.30000000000000004",      "1e22",                   "123456789012345678.9"};
  std::mt19937_64 random(20261221);
  const char* const formats[] = {"%f", "%.0f", "%.3f", "%.12f", "%.17g", "%.22f"};
  for (int i = 0; i < 20000; ++i) {
    const int exponent = static_cast<int>(random() % 40) - 20;
    const double value = std::ldexp(static_cast<double>(random() >> 11), exponent - 53) *
                         ((random() & 1) != 0 ? -1.0 : 1.0);
    char text[400];
    std::snprintf(text, sizeof text, formats[random() % std::size(formats)], value);
    texts.emplace_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    double expected = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::general);
    ASSERT_EQ(error, std::errc());
    ASSERT_EQ(end, text.data() + text.size());
    const auto insert =
        std::get<sql::InsertRow>(ParseStatement("INSERT INTO t(x) VALUES (" + text + ")"));
    const double read = insert.values.at(0).number;
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
  }
}

TEST(SqlParser, AcceptsKeywordsInAnyCaseBlanksAndQuotedNames) {
  const auto insert = std::get<sql::InsertRow>(
      ParseStatement("insert\tinto \"my table\" ( a_1 , \"x y\" )\nvalues( 'v' ,1 )"));
  EXPECT_EQ(insert.table, "my table");
  EXPECT_EQ(*insert.columns, (std::vector<std::string>{"a_1", "x y"}));
  const auto create = std::get<sql::CreateTable>(ParseStatement("Create Table T (c number)"));
  EXPECT_EQ(create.columns.at(0).type, sql::ColumnType::Number);
}

TEST(SqlParser, TellsNamesApartThatOnlyShareABeginningOrACase) {
  const auto insert = std::get<sql::InsertRow>(
      ParseStatement("INSERT INTO data(a,ab,B,b_,\"1\",\"10\",é,É) VALUES (1,2,3,4,5,6,7,8)"));
  const std::vector<std::string> expected = {"a", "ab", "B", "b_", "1", "10", "é", "É"};
  EXPECT_EQ(*insert.columns, expected);
}

TEST(SqlParser, RejectsWhatIsNotOneOfTheTwoFormsAndSaysWhy) {
  struct Case {
    const char* statement;
    const char* message;  // a part of the message that names the fault
  };
  const Case cases[] = {
      {"", "语句为空"},
      {"   ", "语句为空"},
      {"SELECT * FROM data", "不支持的语句 “SELECT”"},
      {"DROP TABLE data", "不支持的语句 “DROP”"},
      {"CREATE data (a TEXT)", "第 8 个字符处应为TABLE，却是 “data”"},
      {"CREATE TABLE data a TEXT)", "第 19 个字符处应为“(”，却是 “a”"},
      {"CREATE TABLE data (a INTEGER)", "应为列类型 TEXT 或 NUMBER，却是 “INTEGER”"},
      {"CREATE TABLE data (a TEXT", "语句不完整：结尾处缺少“,”或“)”"},
      {"CREATE TABLE data ()", "应为列名，却是 “)”"},
      {"CREATE TABLE data (a TEXT, A NUMBER)", "列名“A”重复出现"},
      {"CREATE TABLE data (1 NUMBER)", "应为列名，却是 “1”"},  // a bare numeral is no name
      {"CREATE TABLE data (\"\" NUMBER)", "名称不能为空"},
      {"CREATE TABLE data (\"1 NUMBER)", "双引号括起的名称没有结束"},
      {"CREATE TABLE data (a TEXT);", "语句末尾不能有“;”（第 27 个字符处）"},
      {"CREATE TABLE data (a TEXT) x", "后面却还有 “x”"},
      {"INSERT data(a) VALUES (1)", "应为INTO，却是 “data”"},
      {"INSERT INTO data(a) VALUE (1)", "应为VALUES，却是 “VALUE”"},
      {"INSERT INTO data(a,b) VALUES (1)", "列名有 2 个，值却有 1 个"},
      {"INSERT INTO data(a) VALUES (1,2)", "列名有 1 个，值却有 2 个"},
      {"INSERT INTO data(a,a) VALUES (1,2)", "列名“a”重复出现"},
      // The repeat found however far apart and in whatever case, at its own
      // place, among names that only share a beginning.
      {"INSERT INTO data(ab,b,A,Ab) VALUES (1,2,3,4)", "列名“Ab”重复出现（第 25 个字符处）"},
      {"INSERT INTO data(土壤,土,土壤) VALUES (1,2,3)", "列名“土壤”重复出现（第 23 个字符处）"},
      // Of several repeats, the first in the statement.
      {"INSERT INTO data(a,b,B,A) VALUES (1,2,3,4)", "列名“B”重复出现（第 22 个字符处）"},
      {"INSERT INTO data(x,a,A,a) VALUES (1,2,3,4)", "列名“A”重复出现（第 22 个字符处）"},
      {"INSERT INTO data(a) VALUES ('x)", "字符串没有结束"},
      {"INSERT INTO data(a) VALUES ('x'')", "字符串没有结束"},
      {"INSERT INTO data(a) VALUES (x)", "应为字符串（'…'）或数值，却是 “x”"},
      {"INSERT INTO data(a) VALUES (\"x\")", "应为字符串（'…'）或数值，却是 “\"x\"”"},
      {"INSERT INTO data(a) VALUES (1.2.3)", "数值无效：“1.2.3”"},
      {"INSERT INTO data(a) VALUES (12abc)", "数值无效：“12abc”"},
      {"INSERT INTO data(a) VALUES (0x1A)", "数值无效：“0x1A”"},
      {"INSERT INTO data(a) VALUES (1e)", "数值无效：“1e”"},
      {"INSERT INTO data(a) VALUES (-)", "数值无效：“-”"},
      {"INSERT INTO data(a) VALUES (1e999)", "数值超出可表示的范围"},
      {"INSERT INTO data(a) VALUES (inf)", "数值无效（非有限数）：“inf”"},
      {"INSERT INTO data(a) VALUES (-inf)", "数值无效（非有限数）：“-inf”"},
      {"INSERT INTO data(a) VALUES (nan)", "数值无效（非有限数）：“nan”"},
      {"INSERT INTO data(a) VALUES (-nan)", "数值无效（非有限数）：“-nan”"},
      {"INSERT INTO data(a) VALUES (1);", "语句末尾不能有“;”"},
      {"INSERT INTO data(a) VALUES (1) (2)", "后面却还有 “(2)”"},
      {"INSERT INTO data(a) VALUES (1 2)", "应为“,”或“)”，却是 “2”"},
      {"INSERT INTO 数据(列) VALUES (1) ；", "第 30 个字符处已经结束"},
      {"INSERT INTO data(a) VALUES ('\xff')", "无效的 UTF-8 字节"},
  };
  for (const Case& c : cases) {
    try {
      ParseStatement(c.statement);
      ADD_FAILURE() << "accepted: " << c.statement;
    } catch (const sql::StatementError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.statement << "\n  message: " << e.what();
    }
  }
}

TEST(SqlParser, RejectsTheStatementsOfNonFiniteValues) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double value : values) {
    GridRowValues grid{};
    grid[30] = value;
    EXPECT_THROW(ParseStatement(GridRowStatement(grid)), sql::StatementError) << value;
    EXPECT_THROW(ParseStatement(ExperimentRowStatement("第1次计算", 1, 2, 3, 4, value)),
                 sql::StatementError)
        << value;
  }
}

// What a reading gives, as text: the statement, or the fault and its kind.
std::string Outcome(const std::function<sql::Statement()>& read) {
  try {
    const sql::Statement statement = read();
    std::string shown;
    if (const auto* insert = std::get_if<sql::InsertRow>(&statement)) {
      shown = "insert " + insert->table;
      for (const std::string& column : *insert->columns) shown += " " + column;
      for (const CellValue& value : insert->values) {
        char bits[32];
        std::snprintf(bits, sizeof bits, " %a", value.number);
        shown += value.kind == xls::CellKind::Text ? " '" + value.text + "'" : std::string(bits);
      }
    } else {
      const auto& create = std::get<sql::CreateTable>(statement);
      shown = "create " + create.table;
      for (const sql::ColumnDefinition& column : create.columns) shown += " " + column.name;
    }
    return shown;
  } catch (const sql::NonFiniteNumber& e) {
    return std::string("non-finite: ") + e.what();
  } catch (const sql::StatementError& e) {
    return std::string("refused: ") + e.what();
  }
}

// One reader through a connection's worth of statements: each reads as a
// fresh reading of it alone does, whichever head the reader kept.
TEST(StatementReader, ReadsEachStatementAsAFreshReadingDoes) {
  GridRowValues grid{};
  for (std::size_t k = 0; k < grid.size(); ++k) grid[k] = 52.8984 + static_cast<double>(k) * 0.224812;
  GridRowValues infinite = grid;
  infinite[30] = std::numeric_limits<double>::infinity();
  const std::string head = "INSERT INTO t(a,\"b c\") VALUES (";
  const std::string statements[] = {
      GridRowStatement(grid),
      GridRowStatement(grid),  // the same head: read from the values on
      GridRowStatement(infinite),
      head + "1,'x')",
      head + "2,'y''z')",
      head + "3)",                // too few values
      head + "1,2,3)",            // too many
      head,                       // the head alone
      head + "(1),2)",            // a second "(" right after the head's
      head + "1,'\xff')",         // a bad byte past the head
      head + "1,2);",
      head + "1,2) x",
      "insert into t(a,\"b c\") values (4,5)",  // the same head in other letters
      "INSERT INTO t(a,\"b c\",d) VALUES (6,7,8)",  // a head that runs on past the kept one
      "INSERT INTO t(a) VALUES (9)",
      "INSERT INTO t(a) VALUES (9",
      "CREATE TABLE u (a TEXT)",
      "INSERT INTO t(a) VALUES (10)",  // the head kept across another statement
      "INSERT INTO t(a,a) VALUES (1,2)",
      "INSERT INTO t(a,b) VALUES (1,2)",
      "INSERT INTO t(a)VALUES(11)",
  };
  sql::StatementReader reader;
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(Outcome([&] { return reader.Read(statement); }),
              Outcome([&] { return ParseStatement(statement); }));
  }
}

// A row of numbers handed over unwritten reads as its text does, fault
// for fault, through a connection's worth of statements: the first of a
// head, the rows after it, numbers whose text is long, tied, negative
// zero or not finite, counts that do not fit, and other heads between.
TEST(StatementReader, ReadsARowOfNumbersAsItsText) {
  GridRowValues grid{};
  for (std::size_t k = 0; k < grid.size(); ++k) grid[k] = 52.8984 + static_cast<double>(k) * 0.224812;
  const auto gridWith = [&](std::initializer_list<double> firsts) {
    GridRowValues values = grid;
    std::copy(firsts.begin(), firsts.end(), values.begin());
    return values;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const GridRowValues edges = gridWith({-0.0, -0.0000004, 0.0078125, 0.0234375, 0.9999995, 1e300,
                                        -std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::denorm_min(),
                                        9007199254740992.0 / 1e6, 18446744073710.0});
  const GridRowValues infinite = gridWith({inf});
  const GridRowValues negativeInfinite = gridWith({-inf});
  const GridRowValues notANumber = gridWith({std::numeric_limits<double>::quiet_NaN()});
  const std::string gridHead = GridRowStatement(grid).substr(0, GridRowStatement(grid).find("VALUES (") + 8);
  const std::string shorterHead = gridHead.substr(0, gridHead.size() - 1);
  const std::string spacedHead = gridHead + " ";
  const std::string pairHead = "INSERT INTO t(a,\"b c\") VALUES (";
  const double pair[] = {1.5, -2.25};
  const double one[] = {7};
  struct Step {
    const char* name;
    std::variant<std::string, sql::NumberRow> statement;
  };
  const Step steps[] = {
      {"a row before any head is kept", sql::NumberRow{gridHead, grid, 6}},
      {"the same head again", sql::NumberRow{gridHead, grid, 6}},
      {"numbers at the edges of their texts", sql::NumberRow{gridHead, edges, 6}},
      {"other counts of decimals", sql::NumberRow{gridHead, edges, 2}},
      {"more decimals than are exact", sql::NumberRow{gridHead, edges, 12}},
      {"an infinity", sql::NumberRow{gridHead, infinite, 6}},
      {"a negative infinity", sql::NumberRow{gridHead, negativeInfinite, 6}},
      {"not a number", sql::NumberRow{gridHead, notANumber, 6}},
      {"fewer numbers than columns", sql::NumberRow{gridHead, std::span(grid).first(50), 6}},
      {"no numbers at all", sql::NumberRow{gridHead, {}, 6}},
      {"another head", sql::NumberRow{pairHead, pair, 6}},
      {"that head again", sql::NumberRow{pairHead, pair, 6}},
      {"a text statement between", std::string("CREATE TABLE u (a TEXT)")},
      {"that head after it", sql::NumberRow{pairHead, pair, 6}},
      {"a text row of another head", pairHead.substr(0, 14) + "(a) VALUES (3)"},
      {"the grid head once more", sql::NumberRow{gridHead, grid, 6}},
      {"a head the kept one begins", sql::NumberRow{shorterHead, grid, 6}},
      {"a head that ends in a space", sql::NumberRow{spacedHead, grid, 6}},
      {"a head that is no row statement's", sql::NumberRow{"CREATE TABLE v (a NUMBER", one, 6}},
      {"a broken head", sql::NumberRow{"INSERT INTO t(a VALUES (", one, 6}},
      {"a head of doubled names", sql::NumberRow{"INSERT INTO t(a,A) VALUES (", pair, 6}},
  };
  sql::StatementReader rows;  // given the rows unwritten
  sql::StatementReader texts;  // given every statement as text
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string text = std::holds_alternative<std::string>(step.statement)
                                 ? std::get<std::string>(step.statement)
                                 : std::get<sql::NumberRow>(step.statement).Text();
    const std::string expected = Outcome([&] { return texts.Read(text); });
    EXPECT_EQ(expected, Outcome([&] { return ParseStatement(text); }));
    EXPECT_EQ(Outcome([&] {
                return std::visit([&](const auto& statement) { return rows.Read(statement); },
                                  step.statement);
              }),
              expected);
  }
}

}  // namespace
