// A batch with the Monte Carlo uncertainty: its columns, the samples' own
// uncertainties and their refusals, the summary, the reports, and results
// that depend neither on the threads nor, without it, on the columns.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "batch/batch_run.h"
#include "calc/uncertainty.h"
#include "store/xls_workbook.h"
#include "tests/store/store_test_support.h"

namespace {

using batch::BatchOptions;

constexpr char kHeader[] =
    "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
    "0.01～0.003mm,0.003～0.001mm,<0.001mm";
constexpr char kUncertaintyHeader[] = ",土粒密度不确定度,土壤容重不确定度,机械组成不确定度";
constexpr char kClasses[] = "0,5,10,20,20,20,10,10,5";
constexpr std::size_t kTrials = 2000;
constexpr std::uint64_t kSeed = 7;

// The results each uncertainty is stated for, by their own headers, with
// the decimals they are written with.
struct Stated {
  const char* header;
  int decimals;
  double calc::ChainNumbers::*number;
};
constexpr Stated kStated[] = {{"K (%)", 4, &calc::ChainNumbers::porosity},
                              {"A", 4, &calc::ChainNumbers::coefficientA},
                              {"λij (%)", 4, &calc::ChainNumbers::permeableShare},
                              {"Σ di² λi % (cm²)", 7, &calc::ChainNumbers::compositionSum},
                              {"u (mm/min)", 4, &calc::ChainNumbers::permeability}};

// A result's statistics among calc's quantities.
const calc::ResultUncertainty& StatisticsOf(const calc::UncertaintyResults& results, const Stated& stated) {
  std::size_t q = 0;
  while (calc::kUncertainQuantities[q].number != stated.number) ++q;
  return results.results[q];
}

std::string UncertaintyHeader(const Stated& stated, const char* which) {
  return std::string(stated.header) + " " + which;
}

// The CSV results as rows of header to text; none of these rows holds a
// comma or a quote in a field.
using CsvRow = std::map<std::string, std::string>;
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}
std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class BatchUncertainty : public store_test::TempDirTest {
 protected:
  void WriteSamples(const std::string& text, const std::string& name = "samples.csv") {
    store_test::WriteBytes(PathOf(name), {text.begin(), text.end()});
  }
  BatchOptions Options(const std::string& results = "results.csv", bool uncertainty = true, unsigned threads = 1) {
    BatchOptions options;
    options.samples = PathOf("samples.csv");
    options.results = PathOf(results);
    options.force = true;
    if (uncertainty) options.uncertainty = batch::BatchUncertainty{kTrials, kSeed};
    options.threads = threads;
    return options;
  }
  int Run(const BatchOptions& options) {
    err_.str("");
    return batch::RunBatchCommand(options, err_);
  }
  std::string Bytes(const std::string& name) const {
    const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf(name));
    return {bytes.begin(), bytes.end()};
  }
  std::vector<std::string> Headers(const std::string& name = "results.csv") const {
    return Fields(CsvLines(Bytes(name)).front());
  }
  std::vector<CsvRow> Rows(const std::string& name = "results.csv") const {
    const std::vector<std::string> lines = CsvLines(Bytes(name));
    const std::vector<std::string> headers = Fields(lines.front());
    std::vector<CsvRow> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> fields = Fields(lines[i]);
      CsvRow& row = rows.emplace_back();
      for (std::size_t c = 0; c < headers.size() && c < fields.size(); ++c) row[headers[c]] = fields[c];
    }
    return rows;
  }

  std::ostringstream err_;
};

// Three columns for each result but Kmax, then the combination's
// probability, behind every column a batch without them has, in either
// form of the results.
TEST_F(BatchUncertainty, ColumnsFollowEveryOtherInTheirOrder) {
  WriteSamples(std::string(kHeader) + "\nA,2.65,1.25," + kClasses + "\n");
  std::vector<std::string> expected;
  for (const Stated& stated : kStated) {
    for (const char* which : {"标准不确定度", "95%下限", "95%上限"}) expected.push_back(UncertaintyHeader(stated, which));
  }
  expected.push_back("结构组合概率 (%)");
  ASSERT_EQ(Run(Options("without.csv", false)), 0);
  const std::vector<std::string> without = Headers("without.csv");
  for (const char* results : {"results.csv", "results.xls"}) {
    SCOPED_TRACE(results);
    ASSERT_EQ(Run(Options(results)), 0);
    std::vector<std::string> headers;
    if (std::string(results).ends_with(".csv")) {
      headers = Headers(results);
    } else {
      const std::vector<xls::Row> rows = xls::Workbook::Parse(store_test::ReadBytes(PathOf(results))).ReadSheet("结果");
      for (const xls::CellValue& cell : rows.front()) headers.push_back(cell.text);
    }
    ASSERT_EQ(headers.size(), without.size() + expected.size());
    EXPECT_EQ(std::vector<std::string>(headers.begin(), headers.begin() + without.size()), without);
    EXPECT_EQ(std::vector<std::string>(headers.begin() + without.size(), headers.end()), expected);
  }
}

// The workbook holds as numbers what the CSV shows as texts, and nothing
// where it shows nothing.
TEST_F(BatchUncertainty, TheWorkbookHoldsTheNumbersTheCsvShows) {
  WriteSamples(std::string(kHeader) + "\nA,2.65,1.25," + kClasses + "\nB,2.65,0," + kClasses + "\nC,1.25,2.65," +
               kClasses + "\n");
  ASSERT_EQ(Run(Options("results.csv")), 1);
  ASSERT_EQ(Run(Options("results.xls")), 1);
  const std::vector<std::string> headers = Headers();
  const std::vector<CsvRow> csv = Rows();
  const std::vector<xls::Row> sheet = xls::Workbook::Parse(store_test::ReadBytes(PathOf("results.xls"))).ReadSheet("结果");
  ASSERT_EQ(sheet.size(), csv.size() + 1);
  const std::size_t first = headers.size() - (3 * std::size(kStated) + 1);
  for (std::size_t r = 0; r < csv.size(); ++r) {
    SCOPED_TRACE(csv[r].at("样品"));
    xls::Row row = sheet[r + 1];
    row.resize(headers.size());
    for (std::size_t c = first; c < headers.size(); ++c) {
      SCOPED_TRACE(headers[c]);
      const std::string& text = csv[r].at(headers[c]);
      EXPECT_EQ(row[c], text.empty() ? xls::CellValue{} : xls::CellValue::Number(base::ParseNumber(text)));
    }
  }
}

// Each sample's uncertainties reach the Monte Carlo: an empty cell as the
// built-in default, a typed one as itself, each to the input it names.
TEST_F(BatchUncertainty, TheSamplesOwnUncertaintiesOrTheDefaults) {
  struct Case {
    const char* name;
    const char* cells;  // u(ρs), u(ρb), u(p)
    double particle, bulk, composition;
  };
  const double dp = calc::kDefaultParticleDensityUncertainty;
  const double db = calc::kDefaultBulkDensityUncertainty;
  const double dc = calc::kDefaultClassUncertainty;
  const Case cases[] = {
      {"every cell empty", ",,", dp, db, dc},
      {"the particle density's own", "0.005,,", 0.005, db, dc},
      {"the bulk density's own", ",0.12,", dp, 0.12, dc},
      {"the composition's own", ",,2.5", dp, db, 2.5},
      {"all three given", "0.01,0.03,0.5", 0.01, 0.03, 0.5},
  };
  std::string text = std::string(kHeader) + kUncertaintyHeader + "\n";
  for (const Case& c : cases) text += std::string("S,2.65,1.25,") + kClasses + "," + c.cells + "\n";
  WriteSamples(text);
  ASSERT_EQ(Run(Options()), 0);
  const std::vector<CsvRow> rows = Rows();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    calc::UncertaintyInput input;
    input.measured = {"2.65", "1.25", {"0", "5", "10", "20", "20", "20", "10", "10", "5"}, std::nullopt};
    input.particleDensityUncertainty = cases[i].particle;
    input.bulkDensityUncertainty = cases[i].bulk;
    input.classUncertainty = cases[i].composition;
    input.trials = kTrials;
    input.seed = kSeed;
    const calc::UncertaintyOutcome outcome = calc::RunUncertainty(input);
    ASSERT_TRUE(outcome.results);
    for (std::size_t q = 0; q < std::size(kStated); ++q) {
      SCOPED_TRACE(kStated[q].header);
      const calc::ResultUncertainty& expected = StatisticsOf(*outcome.results, kStated[q]);
      const int decimals = kStated[q].decimals;
      EXPECT_EQ(rows[i].at(UncertaintyHeader(kStated[q], "标准不确定度")),
                base::FormatFixed(expected.uncertainty, decimals));
      EXPECT_EQ(rows[i].at(UncertaintyHeader(kStated[q], "95%下限")), base::FormatFixed(expected.low, decimals));
      EXPECT_EQ(rows[i].at(UncertaintyHeader(kStated[q], "95%上限")), base::FormatFixed(expected.high, decimals));
    }
    EXPECT_EQ(rows[i].at("结构组合概率 (%)"), base::FormatFixed(100 * outcome.results->measured.share, 2));
  }
}

// Inputs known exactly give their values and no width; the combination is
// then certain.
TEST_F(BatchUncertainty, NoUncertaintyGivesTheValueAtBothEnds) {
  WriteSamples(std::string(kHeader) + kUncertaintyHeader + "\nA,2.65,1.25," + kClasses + ",0,0,0\nB,2.7,1.35," +
               "0,0,30,30,20,10,10,0,0,0,0,0\n");
  ASSERT_EQ(Run(Options()), 0);
  const std::vector<CsvRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  for (const CsvRow& row : rows) {
    SCOPED_TRACE(row.at("样品"));
    for (const Stated& stated : kStated) {
      SCOPED_TRACE(stated.header);
      const std::string value = row.at(stated.header);
      EXPECT_EQ(row.at(UncertaintyHeader(stated, "标准不确定度")), base::FormatFixed(0, stated.decimals));
      EXPECT_EQ(row.at(UncertaintyHeader(stated, "95%下限")), value);
      EXPECT_EQ(row.at(UncertaintyHeader(stated, "95%上限")), value);
    }
    EXPECT_EQ(row.at("结构组合概率 (%)"), "100.00");
  }
}

// A bad uncertainty refuses its sample as any bad cell does, named by its
// column; the other samples are computed.
TEST_F(BatchUncertainty, ABadUncertaintyRefusesItsSampleByName) {
  const std::string huge = "1" + std::string(309, '0');
  struct Case {
    const char* name;
    std::string cells;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a good row", "0.01,0.05,1", ""},
      {"not a number", "abc,,", "土粒密度不确定度“abc”不是数字"},
      {"negative", ",-0.05,", "土壤容重不确定度“-0.05”不是数字"},
      {"not finite", ",," + huge, "机械组成不确定度“" + huge.substr(0, 60) + "…（共 310 个字符）”不是有限的数"},
      {"two at once", "x,,-1", "土粒密度不确定度“x”不是数字；机械组成不确定度“-1”不是数字"},
  };
  std::string text = std::string(kHeader) + kUncertaintyHeader + "\n";
  for (const Case& c : cases) text += std::string("S,2.65,1.25,") + kClasses + "," + c.cells + "\n";
  WriteSamples(text);
  for (const char* results : {"results.csv", "results.xls"}) {
    SCOPED_TRACE(results);
    EXPECT_EQ(Run(Options(results)), 1);
  }
  const std::vector<CsvRow> rows = Rows();
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(rows[i].at("错误"), cases[i].error);
    EXPECT_EQ(rows[i].at("结构组合概率 (%)").empty(), !cases[i].error.empty());
  }
}

// A sample the chain computes but the Monte Carlo cannot draw around (no
// bulk density to draw) keeps its results, its uncertainty columns empty
// and the reason in its hint; the summary counts it.
TEST_F(BatchUncertainty, ASampleWithoutAnUncertaintySaysWhy) {
  WriteSamples(std::string(kHeader) + "\nA,2.65,1.25," + kClasses + "\nB,2.65,0," + kClasses + "\n");
  EXPECT_EQ(Run(Options()), 0);
  const std::vector<CsvRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at("错误"), "");
  EXPECT_EQ(rows[1].at("提示"), "土壤容重须大于0且小于土粒密度，无法计算不确定度。");
  EXPECT_FALSE(rows[1].at("K (%)").empty());
  for (const Stated& stated : kStated) {
    for (const char* which : {"标准不确定度", "95%下限", "95%上限"}) {
      EXPECT_EQ(rows[1].at(UncertaintyHeader(stated, which)), "") << stated.header << which;
    }
  }
  EXPECT_EQ(rows[1].at("结构组合概率 (%)"), "");
  EXPECT_NE(err_.str().find("有 1 个样品无法计算不确定度，原因见“提示”列。"), std::string::npos) << err_.str();
}

// The summary states M and the seed, and whether the defaults or the
// samples' own uncertainties were drawn around.
TEST_F(BatchUncertainty, TheSummaryStatesTrialsSeedAndUncertainties) {
  const std::string defaults = "（土粒密度 0.02 g/cm³，土壤容重 0.05 g/cm³，机械组成 1 个百分点）。";
  struct Case {
    const char* name;
    std::string header;
    std::string line;
  };
  const Case cases[] = {
      {"no uncertainty columns", kHeader,
       "不确定度按蒙特卡洛法计算：每个样品抽样 2000 次，种子 7；标准不确定度都取内置默认值" + defaults},
      {"two of the columns", std::string(kHeader) + ",土壤容重不确定度,u_composition",
       "不确定度按蒙特卡洛法计算：每个样品抽样 2000 次，种子 7；标准不确定度取样品文件的土壤容重不确定度、"
       "机械组成不确定度列所给的值，空单元格取内置默认值" +
           defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSamples(c.header + "\nA,2.65,1.25," + kClasses + (c.header == kHeader ? "" : ",0.1,") + "\n");
    ASSERT_EQ(Run(Options()), 0);
    EXPECT_NE(err_.str().find("\n" + c.line + "\n"), std::string::npos) << err_.str();
  }
}

// Without the uncertainty its columns are set aside, bad cells and all:
// the results are those of the same samples without the columns, to the
// byte, and the summary names what it set aside.
TEST_F(BatchUncertainty, WithoutItTheColumnsAreSetAside) {
  const std::vector<std::string> rows = {"A,2.65,1.25,", "B,2.7,1.35,", "C,2.65,2.70,"};
  const std::vector<std::string> cells = {"0.01,0.04,1", "abc,-1,", ",,"};
  std::string plain = std::string(kHeader) + "\n";
  std::string with = std::string(kHeader) + kUncertaintyHeader + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    plain += rows[i] + kClasses + "\n";
    with += rows[i] + kClasses + "," + cells[i] + "\n";
  }
  for (const char* extension : {".csv", ".xls"}) {
    SCOPED_TRACE(extension);
    WriteSamples(plain);
    EXPECT_EQ(Run(Options(std::string("plain") + extension, false)), 1);
    WriteSamples(with);
    EXPECT_EQ(Run(Options(std::string("with") + extension, false)), 1);
    EXPECT_EQ(Bytes(std::string("with") + extension), Bytes(std::string("plain") + extension));
    EXPECT_NE(err_.str().find("\n没有要求计算不确定度（--uncertainty），略过了这些列：土粒密度不确定度、土壤容重不确定度、机械组成不确定度。\n"),
              std::string::npos)
        << err_.str();
  }
}

// Samples run side by side on any number of threads give the same bytes,
// across more samples than one step of the batch takes, refused ones and
// one without an uncertainty among them.
TEST_F(BatchUncertainty, TheSameResultsWhateverTheThreads) {
  std::string text = std::string(kHeader) + kUncertaintyHeader + "\n";
  for (int i = 0; i < 300; ++i) {
    // Built by appending: GCC 12 warns falsely about "literal" + std::string.
    std::string bulk = i % 37 == 5 ? "2.9" : i % 53 == 7 ? "0" : "1.";
    if (bulk == "1.") bulk += std::to_string(10 + i % 60);
    ((((text += "S") += std::to_string(i)) += ",2.65,") += bulk) += ",";
    ((text += kClasses) += ",") += i % 3 == 0 ? "0.03,,2\n" : ",,\n";
  }
  WriteSamples(text);
  for (const char* extension : {".csv", ".xls"}) {
    SCOPED_TRACE(extension);
    BatchOptions options = Options(std::string("one") + extension, true, 1);
    options.uncertainty->trials = 200;
    EXPECT_EQ(Run(options), 1);
    for (const unsigned threads : {2u, 7u, 16u}) {
      SCOPED_TRACE(threads);
      options.results = PathOf(std::string("many") + extension);
      options.threads = threads;
      EXPECT_EQ(Run(options), 1);
      EXPECT_EQ(Bytes(std::string("many") + extension), Bytes(std::string("one") + extension));
    }
  }
}

// Each report gets its sample's uncertainty, without the draws; without
// the uncertainty, none.
TEST_F(BatchUncertainty, ReportsGetTheUncertainty) {
  WriteSamples(std::string(kHeader) + "\nA,2.65,1.25," + kClasses + "\nB,2.7,1.35," + kClasses + "\n");
  for (const bool uncertainty : {true, false}) {
    SCOPED_TRACE(uncertainty ? "with" : "without");
    BatchOptions options = Options("results.csv", uncertainty);
    options.reports = PathOf(uncertainty ? "with" : "without");
    std::vector<std::optional<calc::UncertaintyResults>> given;
    options.makeReport = [&](const batch::ReportContent& content) {
      given.push_back(content.uncertainty);
      return batch::MadeReport{{'%'}, std::nullopt};
    };
    ASSERT_EQ(Run(options), 0);
    ASSERT_EQ(given.size(), 2u);
    const std::vector<CsvRow> rows = Rows();
    for (std::size_t i = 0; i < given.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(given[i].has_value(), uncertainty);
      if (!uncertainty) continue;
      EXPECT_EQ(given[i]->trials, kTrials);
      EXPECT_EQ(given[i]->seed, kSeed);
      EXPECT_TRUE(given[i]->permeabilityDraws.empty());
      EXPECT_EQ(base::FormatFixed(StatisticsOf(*given[i], kStated[0]).uncertainty, 4),
                rows[i].at("K (%) 标准不确定度"));
    }
  }
}

}  // namespace
