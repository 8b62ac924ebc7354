#include "store/workbook_statements.h"

#include <gtest/gtest.h>

#include <string>

#include "store/workbook_store.h"

namespace {

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(WorkbookStatements, ConnectionTextFollowsTheTemplateExactly) {
  EXPECT_EQ(WorkbookStore::ConnectionText(kExperimentWorkbook),
            "DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;"
            "CREATE_DB=\"实验数据.xls\";DBQ=实验数据.xls");
  EXPECT_EQ(WorkbookStore::ConnectionText("sub/实验数据二.xls"),
            "DRIVER={MICROSOFT EXCEL DRIVER (*.XLS)};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;"
            "CREATE_DB=\"sub/实验数据二.xls\";DBQ=sub/实验数据二.xls");
}

TEST(WorkbookStatements, ExperimentStatementsAreTheDocumentedTexts) {
  EXPECT_EQ(ExperimentTableStatement(),
            "CREATE TABLE data (参数 TEXT,土壤空隙度 NUMBER,A值 NUMBER,透水土粒数量 NUMBER,"
            "土壤机械组成 NUMBER,土壤渗透率 NUMBER)");
  // The single-precision 45.1234 and a permeability below the sixth decimal.
  EXPECT_EQ(ExperimentRowStatement("第2次计算", static_cast<double>(45.1234f), 1.5, -3.25,
                                   1234567.125, 0.00000049),
            "INSERT INTO data(参数,土壤空隙度,A值,透水土粒数量,土壤机械组成,土壤渗透率) "
            "VALUES ('第2次计算',45.123402,1.500000,-3.250000,1234567.125000,0.000000)");
}

TEST(WorkbookStatements, GridStatementsQuoteTheNumeralNames) {
  const std::string create = GridTableStatement();
  EXPECT_EQ(create.rfind("CREATE TABLE data (\"1\" NUMBER,\"2\" NUMBER,", 0), 0u) << create;
  EXPECT_NE(create.find(",\"50\" NUMBER,\"51\" NUMBER)"), std::string::npos) << create;
  EXPECT_EQ(create.back(), ')');
  EXPECT_EQ(Occurrences(create, " NUMBER"), 51u);

  GridRowValues values{};
  values.fill(21.46);
  values.front() = 52.8984;
  values.back() = 64.139;
  const std::string insert = GridRowStatement(values);
  EXPECT_EQ(insert.rfind("INSERT INTO data(\"1\",\"2\",\"3\",", 0), 0u) << insert;
  EXPECT_NE(insert.find(",\"50\",\"51\") VALUES (52.898400,21.460000,"), std::string::npos)
      << insert;
  EXPECT_NE(insert.find(",21.460000,64.139000)"), std::string::npos) << insert;
  EXPECT_EQ(insert.back(), ')');
  EXPECT_EQ(Occurrences(insert, "21.460000"), 49u);
}

}  // namespace
