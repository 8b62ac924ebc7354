// A batch from a samples file to a results file: the rows it refuses, the
// exit status and summary, and the results files it will not write.
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "store/xls_workbook.h"
#include "tests/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;
using batch::BatchOptions;
using xls::CellValue;

constexpr char kHeader[] =
    "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
    "0.01～0.003mm,0.003～0.001mm,<0.001mm,饱和持水量\n";
constexpr char kGoodClasses[] = "0,5,10,20,20,20,10,10,5";

std::string Sample(const std::string& name, const std::string& densities,
                   const std::string& classes = kGoodClasses, const std::string& water = "45") {
  return name + "," + densities + "," + classes + "," + water + "\n";
}

class BatchRun : public store_test::TempDirTest {
 protected:
  void WriteSamples(const std::string& text, const std::string& name = "samples.csv") {
    store_test::WriteBytes(PathOf(name), {text.begin(), text.end()});
  }
  int Run(BatchOptions options) {
    err_.str("");
    return batch::RunBatchCommand(options, err_);
  }
  BatchOptions Options(const std::string& results = "results.xls", bool force = false) {
    BatchOptions options;
    options.samples = PathOf("samples.csv");
    options.results = PathOf(results);
    options.force = force;
    return options;
  }
  std::vector<xls::Row> ResultRows(const std::string& name = "results.xls") {
    return xls::Workbook::Parse(store_test::ReadBytes(PathOf(name))).ReadSheet("结果");
  }
  std::string Err() const { return err_.str(); }

  std::ostringstream err_;
};

// The error column is the last; a refused row has its inputs and no results.
TEST_F(BatchRun, RefusedRowsKeepTheirPlaceAndSayWhy) {
  struct BadRow {
    const char* name;
    std::string line;
    const char* error;  // "" for a row that is computed
  };
  const std::vector<BadRow> rows = {
      {"good row", Sample("A", "2.65,1.25"), ""},
      {"missing bulk density", Sample("B", "2.65,"), "缺少土壤容重"},
      {"decimal comma", Sample("C", "\"2,65\",1.25"), "土粒密度“2,65”不是数字"},
      {"minus sign", Sample("D", "2.65,-1.25"), "土壤容重“-1.25”不是数字"},
      {"exponent", Sample("E", "2.65,1.25", "1e5,5,10,20,20,20,10,10,5"), ">1.0mm“1e5”不是数字"},
      {"two faults at once", Sample("F", ",1.25", "0,5,x,20,20,20,10,10,5"),
       "缺少土粒密度；0.5～0.25mm“x”不是数字"},
      {"missing class", Sample("G", "2.65,1.25", "0,5,10,20,20,20,10,10,"), "缺少<0.001mm"},
      {"bulk above particle", Sample("H", "1.25,2.65"), "土壤密度必须大于土壤容重"},
      {"equal densities", Sample("I", "2.65,2.65"), "土壤密度必须大于土壤容重"},
      {"saturated water not a number", Sample("J", "2.65,1.25", kGoodClasses, "45kg"),
       "饱和持水量“45kg”不是数字"},
      {"lambda-ij 0: pore percentages not numbers", Sample("K", "2.65,2.649999"),
       "λ空百分数 (%)算得“-nan”，不是有限的数；重力水 (Kg)算得“-nan”，不是有限的数；"
       "λ毛百分数 (%)算得“inf”，不是有限的数；毛细管水 (Kg)算得“inf”，不是有限的数；"
       "λ无百分数 (%)算得“inf”，不是有限的数；无效水 (Kg)算得“inf”，不是有限的数"},
      {"no saturated water: no pore results", Sample("L", "2.7,1.35", kGoodClasses, ""), ""},
      {"unquoted decimal comma: cells shifted", Sample("M", "2,65,1.25"),
       "这一行有表头以外的值“45”，各值可能错了位（例如小数点写成了逗号）"},
  };
  std::string text = kHeader;
  for (const BadRow& row : rows) text += row.line;
  WriteSamples(text);

  EXPECT_EQ(Run(Options()), 1);
  const std::vector<xls::Row> results = ResultRows();
  ASSERT_EQ(results.size(), rows.size() + 1);
  const std::size_t errorColumn = results[0].size() - 1;
  EXPECT_EQ(results[0][errorColumn], CellValue::Text("错误"));
  std::vector<std::string> refusedLines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    xls::Row row = results[i + 1];
    row.resize(errorColumn + 1);
    EXPECT_EQ(row[0], CellValue::Text(std::string(1, static_cast<char>('A' + i))));
    const bool refused = *rows[i].error != '\0';
    EXPECT_EQ(row[errorColumn], refused ? CellValue::Text(rows[i].error) : CellValue{});
    if (refused) refusedLines.push_back(std::to_string(i + 2));
    // K% is the first result, after the thirteen inputs.
    EXPECT_EQ(row[13].kind == xls::CellKind::Empty, refused);
  }
  std::string lines;
  for (const std::string& line : refusedLines) lines += (lines.empty() ? "" : "、") + line;
  EXPECT_EQ(Err(), "已计算 2 个样品，拒绝 11 个（样品文件第 " + lines + " 行，原因见“错误”列）。结果已写入“" +
                       PathOf("results.xls") + "”。\n");
}

// Every input and every result of a computed row, numbers as numbers with
// the values the windows show; names stay texts.
TEST_F(BatchRun, ResultsHoldTheWindowsTextsAsNumbers) {
  WriteSamples(std::string(kHeader) + Sample("001", "2.65,1.25") +
               Sample("黄土", "2.7,1.35", "0,0,30,30,20,10,10,0,0", "38.5"));
  EXPECT_EQ(Run(Options()), 0);
  const std::vector<xls::Row> results = ResultRows();
  ASSERT_EQ(results.size(), 3u);
  const std::vector<std::string> header = {
      "样品",         "土粒密度 (g/cm³)", "土壤容重 (g/cm³)", ">1.0mm (%)",       "1.0～0.5mm (%)",
      "0.5～0.25mm (%)", "0.25～0.10mm (%)", "0.10～0.05mm (%)", "0.05～0.01mm (%)", "0.01～0.003mm (%)",
      "0.003～0.001mm (%)", "<0.001mm (%)", "饱和持水量",       "K (%)",            "ε (%)",
      "δ (%)",        "β (%)",            "γ (%)",            "A",                "Kmax (%)",
      "λij (%)",      "Σ di² λi % (cm²)", "u (mm/min)",       "λ空 (%)",          "λ空百分数 (%)",
      "重力水 (Kg)",  "λ毛 (%)",          "λ毛百分数 (%)",    "毛细管水 (Kg)",    "λ无 (%)",
      "λ无百分数 (%)", "无效水 (Kg)",     "错误"};
  ASSERT_EQ(results[0].size(), header.size());
  for (std::size_t c = 0; c < header.size(); ++c) EXPECT_EQ(results[0][c], CellValue::Text(header[c]));

  const std::vector<std::vector<const char*>> expected = {
      {"2.65", "1.25", "0", "5", "10", "20", "20", "20", "10", "10", "5", "45", "52.8302", "26", "74", "90",
       "10", "0.6054", "61.1120", "86.4482", "0.0000989", "7.0119", "81.448196", "94.216185",
       "4239.728325", "30.000000", "34.702863", "1561.628835", "15.000000", "17.351431", "780.814395"},
      {"2.7", "1.35", "0", "0", "30", "30", "20", "10", "10", "0", "0", "38.5", "50.0000", "28", "72", "66",
       "34", "0.5506", "59.0476", "84.6774", "0.0003104", "17.0699", "74.677399", "88.190472",
       "3395.333172", "20.000000", "23.619053", "909.333541", "0.000000", "0.000000", "0.000000"},
  };
  EXPECT_EQ(results[1][0], CellValue::Text("001"));
  EXPECT_EQ(results[2][0], CellValue::Text("黄土"));
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE("sample " + std::to_string(r + 1));
    ASSERT_GE(results[r + 1].size(), expected[r].size() + 1);
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      EXPECT_EQ(results[r + 1][c + 1], CellValue::Number(base::ParseNumber(expected[r][c]))) << header[c + 1];
    }
  }
  EXPECT_EQ(Err(), "已计算 2 个样品。结果已写入“" + PathOf("results.xls") + "”。\n");
}

TEST_F(BatchRun, CsvResultsHoldTheTextsAsShown) {
  WriteSamples(
      "sample;particle_density;bulk_density;class1;class2;class3;class4;class5;class6;class7;class8;class9;"
      "备注\n\"A, the first\";2.65;1.25;0;5;10;20;20;20;10;10;5;x\n");
  EXPECT_EQ(Run(Options("results.csv")), 0);
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "\xEF\xBB\xBF样品,土粒密度 (g/cm³),土壤容重 (g/cm³),>1.0mm (%),1.0～0.5mm (%),0.5～0.25mm (%),"
            "0.25～0.10mm (%),0.10～0.05mm (%),0.05～0.01mm (%),0.01～0.003mm (%),0.003～0.001mm (%),"
            "<0.001mm (%),K (%),ε (%),δ (%),β (%),γ (%),A,Kmax (%),λij (%),Σ di² λi % (cm²),u (mm/min),"
            "错误\r\n"
            "\"A, the first\",2.65,1.25,0,5,10,20,20,20,10,10,5,52.8302,26,74,90,10,0.6054,61.1120,86.4482,"
            "0.0000989,7.0119,\r\n");
  EXPECT_NE(Err().find("未识别而略过的列：备注。"), std::string::npos) << Err();
}

// Results files the batch will not write: nothing is created or changed,
// and the status says the output was not written.
TEST_F(BatchRun, ResultsFilesItWillNotWrite) {
  WriteSamples(std::string(kHeader) + Sample("A", "2.65,1.25"));
  store_test::WriteBytes(PathOf("existing.xls"), {'o', 'l', 'd'});
  store_test::WriteBytes(PathOf("实验数据.xls"), {'r', 'u', 'n', 's'});
  fs::create_directory(PathOf("a directory.xls"));
  struct Refusal {
    const char* name;
    BatchOptions options;
    const char* says;
  };
  const Refusal refusals[] = {
      {"existing file without --force", Options("existing.xls"), "已经存在；要替换它，请加 --force"},
      {"the experiment workbook", Options("实验数据.xls", true), "不能是计算窗口的记录工作簿“实验数据.xls”"},
      {"the grid workbook", Options("实验数据二.xls", true), "不能是计算窗口的记录工作簿“实验数据二.xls”"},
      {"the samples file itself", Options("samples.csv", true), "就是样品文件本身"},
      {"a directory that does not exist", Options("missing/results.xls"), "文件或目录不存在"},
      {"a directory in its place", Options("a directory.xls", true), "无法保存"},
  };
  const std::vector<std::string> before = Entries();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Run(r.options), batch::kBatchFailed);
    EXPECT_NE(Err().find(r.says), std::string::npos) << Err();
    EXPECT_EQ(Err().rfind("批量计算失败：", 0), 0u) << Err();
    EXPECT_EQ(Entries(), before);
  }
  EXPECT_EQ(store_test::ReadBytes(PathOf("existing.xls")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(store_test::ReadBytes(PathOf("实验数据.xls")), (std::vector<std::uint8_t>{'r', 'u', 'n', 's'}));

  EXPECT_EQ(Run(Options("existing.xls", true)), 0);
  EXPECT_EQ(ResultRows("existing.xls").size(), 2u);
}

TEST_F(BatchRun, UnreadableSamplesWriteNothing) {
  WriteSamples("土粒密度,土壤容重\n2.65,1.25\n");
  EXPECT_EQ(Run(Options()), batch::kBatchFailed);
  EXPECT_NE(Err().find("缺少这些列"), std::string::npos) << Err();
  EXPECT_EQ(Entries(), std::vector<std::string>{"samples.csv"});
}

// A sheet holds 65,535 samples: more are refused before any is computed,
// unless the results go to CSV.
TEST_F(BatchRun, MoreSamplesThanASheetHoldsNeedCsv) {
  std::string text = kHeader;
  for (std::size_t i = 0; i <= batch::kMaxWorkbookSamples; ++i) text += Sample("s", "2.65,1.25");
  WriteSamples(text);
  std::size_t progressCalls = 0;
  const auto count = [&](std::size_t, std::size_t) { return ++progressCalls > 0; };
  try {
    batch::RunBatch(Options(), count);
    ADD_FAILURE() << "65,536 samples were written to a workbook";
  } catch (const batch::BatchFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "样品有 65536 个，Excel 97-2003 工作表最多容纳 65535 个；请用 -o 给出 .csv 结果文件。");
  }
  EXPECT_EQ(progressCalls, 0u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"samples.csv"});

  const batch::BatchSummary summary = batch::RunBatch(Options("results.csv"), count);
  EXPECT_EQ(summary.computed, batch::kMaxWorkbookSamples + 1);
  EXPECT_GT(progressCalls, 0u);
}

TEST_F(BatchRun, CancelLeavesNoResultsFile) {
  WriteSamples(std::string(kHeader) + Sample("A", "2.65,1.25"));
  for (const std::size_t cancelAt : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE("cancelled at call " + std::to_string(cancelAt));
    std::size_t calls = 0;
    const batch::BatchSummary summary =
        batch::RunBatch(Options(), [&](std::size_t, std::size_t) { return calls++ != cancelAt; });
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(batch::SummaryText(summary), "批量计算已取消，没有写出结果文件。");
    EXPECT_EQ(Entries(), std::vector<std::string>{"samples.csv"});
  }
}

// Reports go to the writer for computed samples only, after the results;
// a report not written makes the batch a failure that still says what was
// computed.
TEST_F(BatchRun, ReportsOfTheComputedSamples) {
  WriteSamples(std::string(kHeader) + Sample("A", "2.65,1.25") + Sample("B", "1.25,2.65") +
               Sample("a", "2.7,1.35"));
  std::vector<std::string> written;
  BatchOptions options = Options();
  options.reports = PathOf("reports");
  options.writeReport = [&](const std::string& name, const calc::SampleTexts& texts, const fs::path& file) {
    EXPECT_TRUE(fs::exists(PathOf("results.xls")));
    written.push_back(file.string() + " " + name + " " + texts.particleDensity + " " + texts.porosity + " " +
                      texts.classPercents[8] + " " + texts.permeability);
    return std::optional<std::string>();
  };
  EXPECT_EQ(Run(options), 1);
  EXPECT_EQ(written, (std::vector<std::string>{PathOf("reports/A.pdf") + " A 2.65 52.8302% 5 7.0119",
                                               PathOf("reports/a-第4行.pdf") + " a 2.7 50.0000% 5 4.2620"}));
  EXPECT_NE(Err().find("。另写出 2 份报告。"), std::string::npos) << Err();

  options.force = true;
  options.writeReport = [](const std::string& name, const calc::SampleTexts&, const fs::path&) {
    return name == "A" ? std::optional<std::string>("磁盘已满") : std::nullopt;
  };
  EXPECT_EQ(Run(options), batch::kBatchFailed);
  EXPECT_EQ(Err(), "批量计算失败：已计算 2 个样品，拒绝 1 个（样品文件第 3 行，原因见“错误”列）。结果已写入“" +
                       PathOf("results.xls") + "”。\n有 1 份报告没有写出：\n第2行：磁盘已满\n");

  store_test::WriteBytes(PathOf("a file"), {'x'});
  options.results = PathOf("other.xls");
  options.reports = PathOf("a file");
  EXPECT_EQ(Run(options), batch::kBatchFailed);
  EXPECT_NE(Err().find("无法建立报告目录“" + PathOf("a file") + "”"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(PathOf("other.xls")));
}

TEST(ReportFileName, SafeOnAnyFileSystem) {
  struct NameCase {
    const char* name;
    std::string sample;
    std::vector<std::string> taken;
    std::string file;
  };
  const std::vector<NameCase> cases = {
      {"plain", "黄土-1", {}, "黄土-1.pdf"},
      {"separators and reserved characters", "a/b\\c:d*e?f\"g<h>i|j\tk", {}, "a_b_c_d_e_f_g_h_i_j_k.pdf"},
      {"no name", "", {}, "第7行.pdf"},
      {"only dots and blanks", " .. ", {}, "第7行.pdf"},
      {"trailing dots and blanks dropped", " 砂土. ", {}, "砂土.pdf"},
      {"a device name of Windows", "con.1", {}, "_con.1.pdf"},
      {"COM ports too", "Com3", {}, "_Com3.pdf"},
      {"not a device", "console", {}, "console.pdf"},
      {"a name taken, in any case", "A", {"a.pdf"}, "A-第7行.pdf"},
      {"cut to 100 code-page bytes, never inside a character", std::string(90, 'x') + "黄土黄土黄土黄土", {},
       std::string(90, 'x') + "黄土黄土黄.pdf"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    batch::SampleRow row;
    row.line = 7;
    row.cells[batch::kSampleName] = c.sample;
    EXPECT_EQ(batch::ReportFileName(row, c.taken), c.file);
  }
}

TEST(BatchResultsPath, DefaultsBesideTheSamples) {
  EXPECT_EQ(batch::DefaultResultsPath("/lab/2026 春/profile.csv"), fs::path("/lab/2026 春/profile-结果.xls"));
  EXPECT_EQ(batch::DefaultResultsPath("samples.xls"), fs::path("samples-结果.xls"));
}

}  // namespace
