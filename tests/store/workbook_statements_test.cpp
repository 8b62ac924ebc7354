#include "store/workbook_statements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "store/workbook_store.h"
#include "tests/store/store_test_support.h"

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
  // The single-precision 45.1234 and a permeability below the sixth decimal;
  // the composition sum keeps its single-precision digits.
  EXPECT_EQ(ExperimentRowStatement("第2次计算", static_cast<double>(45.1234f), 1.5, -3.25,
                                   static_cast<double>(0.0000057f), 0.00000049),
            "INSERT INTO data(参数,土壤空隙度,A值,透水土粒数量,土壤机械组成,土壤渗透率) "
            "VALUES ('第2次计算',45.123402,1.500000,-3.250000,5.7e-06,0.000000)");
}

// The text a composition sum takes in the append statement.
std::string StoredSum(float sum) {
  const std::string statement =
      ExperimentRowStatement("第1次计算", 1, 2, 3, static_cast<double>(sum), 5);
  const std::size_t end = statement.rfind(',');
  const std::size_t start = statement.rfind(',', end - 1) + 1;
  return statement.substr(start, end - start);
}

struct SumCase {
  const char* name;
  float sum;
  const char* text;
};

const SumCase kSumCases[] = {
    {"the worked example", 0.0000989f, "9.89e-05"},
    {"one digit under six decimals", 0.0000057f, "5.7e-06"},
    {"zero under six decimals", 0.00000049f, "4.9e-07"},
    {"the smallest sum shown", 0.0000001f, "1e-07"},
    {"a typed field of many digits", 0.0012345f, "0.0012345"},
    {"every digit a single has", 1.0f / 3.0f, "0.33333334"},
    {"negative", -0.0000145f, "-1.45e-05"},
    {"zero", 0.0f, "0"},
    {"large", 1234567.125f, "1234567.1"},
};

TEST(WorkbookStatements, CompositionSumKeepsItsSinglePrecisionDigits) {
  for (const SumCase& c : kSumCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoredSum(c.sum), c.text);
  }
  // Any single-precision value, of any size, reads back as itself.
  for (float sum = 1e-12f; sum < 1e7f; sum *= 1.37f) {
    const std::string text = StoredSum(sum);
    EXPECT_EQ(static_cast<float>(base::ParseNumber(text)), sum) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
  EXPECT_EQ(StoredSum(std::numeric_limits<float>::infinity()), "inf");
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

class StoredSumTest : public store_test::TempDirTest {};

// An independent reader sees each stored sum as the single-precision value
// the window held.
TEST_F(StoredSumTest, XlrdReadsEverySumBackAsTheSingleValue) {
  const std::string workbook = PathOf(kExperimentWorkbook);
  ASSERT_EQ(WorkbookStore::TryRunStatement(workbook, ExperimentTableStatement()), std::nullopt);
  for (const SumCase& c : kSumCases) {
    ASSERT_EQ(WorkbookStore::TryRunStatement(
                  workbook, ExperimentRowStatement(c.name, 1, 2, 3, static_cast<double>(c.sum), 5)),
              std::nullopt)
        << c.name;
  }
  const std::string command =
      "/usr/bin/python3 -c 'import sys, xlrd\n"
      "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_name(\"data\")\n"
      "for r in range(1, sheet.nrows): print(sheet.cell(r, 4).ctype, repr(sheet.cell_value(r, 4)))' '" +
      workbook + "'";
  FILE* reader = ::popen(command.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, reader) != nullptr) lines.emplace_back(line);
  ASSERT_EQ(::pclose(reader), 0) << "xlrd could not read " << workbook;
  ASSERT_EQ(lines.size(), std::size(kSumCases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(kSumCases[i].name);
    const std::size_t blank = lines[i].find(' ');
    EXPECT_EQ(lines[i].substr(0, blank), "2") << "not a number cell: " << lines[i];
    const double read = base::ParseNumber(lines[i].substr(blank + 1));
    EXPECT_EQ(read, base::ParseNumber(kSumCases[i].text)) << lines[i];
    EXPECT_EQ(static_cast<float>(read), kSumCases[i].sum) << lines[i];
  }
}

}  // namespace
