// A batch from a samples file to a results file: the rows it refuses, the
// exit status and summary, and the results files it will not write.
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/code_page.h"
#include "base/number_text.h"
#include "base/text.h"
#include "calc/chart_data.h"
#include "calc/grading.h"
#include "calc/texture.h"
#include "store/file_access.h"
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

// The summary's last line when samples were computed: how the grading
// figures were read, said once for the whole batch.
const std::string kNoteLine = std::string("\n") + calc::kInterpolationNote;

std::string Sample(const std::string& name, const std::string& densities,
                   const std::string& classes = kGoodClasses, const std::string& water = "45") {
  return name + "," + densities + "," + classes + "," + water + "\n";
}

// Built by appending: GCC 12 warns falsely about "literal" + std::string.
std::string Numbered(const char* prefix, int n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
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
  std::vector<std::string> EntriesOf(const std::string& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PathOf(directory))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::ostringstream err_;
};

// The error column stands beside the sample's name; a refused row has its
// inputs and no results, nor a hint.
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
  const std::size_t errorColumn = 1;
  EXPECT_EQ(results[0][errorColumn], CellValue::Text("错误"));
  std::vector<std::string> refusedLines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    xls::Row row = results[i + 1];
    row.resize(results[0].size());
    EXPECT_EQ(row[0], CellValue::Text(std::string(1, static_cast<char>('A' + i))));
    const bool refused = *rows[i].error != '\0';
    EXPECT_EQ(row[errorColumn], refused ? CellValue::Text(rows[i].error) : CellValue{});
    if (refused) refusedLines.push_back(std::to_string(i + 2));
    // K% is the first result, after the thirteen inputs, the error and the
    // hint.
    EXPECT_EQ(row[15].kind == xls::CellKind::Empty, refused);
    EXPECT_EQ(row[2], CellValue{});
  }
  // Ten lines named, the eleventh counted.
  ASSERT_EQ(refusedLines.size(), 11u);
  std::string lines;
  for (std::size_t i = 0; i < 10; ++i) lines += (lines.empty() ? "" : "、") + refusedLines[i];
  EXPECT_EQ(Err(), "已计算 2 个样品，拒绝 11 个（样品文件第 " + lines + " 行……另有 1 行，见结果的“错误”列）。结果已写入“" +
                       PathOf("results.xls") + "”。" + kNoteLine + "\n");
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
      "样品",          "错误",           "提示",
      "土粒密度 (g/cm³)", "土壤容重 (g/cm³)", ">1.0mm (%)",
      "1.0～0.5mm (%)",  "0.5～0.25mm (%)",  "0.25～0.10mm (%)",
      "0.10～0.05mm (%)", "0.05～0.01mm (%)", "0.01～0.003mm (%)",
      "0.003～0.001mm (%)", "<0.001mm (%)",  "饱和持水量",
      "K (%)",         "ε (%)",          "δ (%)",
      "β (%)",         "γ (%)",          "A",
      "Kmax (%)",      "λij (%)",        "Σ di² λi % (cm²)",
      "u (mm/min)",    "u (cm/h)",       "u (m/s)",
      "美国制质地",    "国际制质地",     "卡庆斯基制质地",
      "中国制质地",    "物理性黏粒 (%)", "石砾 (%)",
      "d10 (mm)",      "d30 (mm)",       "d50 (mm)",
      "d60 (mm)",      "Cu",             "Cc",
      "λ空 (%)",       "λ空百分数 (%)",
      "重力水 (Kg)",   "λ毛 (%)",        "λ毛百分数 (%)",
      "毛细管水 (Kg)", "λ无 (%)",        "λ无百分数 (%)",
      "无效水 (Kg)"};
  ASSERT_EQ(results[0].size(), header.size());
  for (std::size_t c = 0; c < header.size(); ++c) EXPECT_EQ(results[0][c], CellValue::Text(header[c]));

  // Behind u the texture: four classes as texts, then the figures as
  // numbers, worked by hand from the curve (sample 1: clay at 0.002 mm
  // 5 + 10·log 2/log 3; d10 = 0.001·√3 mm, d60 = 0.05·2^0.75 mm).
  const std::vector<std::vector<const char*>> expected = {
      {"2.65", "1.25", "0", "5", "10", "20", "20", "20", "10", "10", "5", "45", "52.8302", "26", "74", "90",
       "10", "0.6054", "61.1120", "86.4482", "0.0000989", "7.0119", "42.0714", "1.17e-04",
       "砂质壤土", "砂质壤土", "轻壤土", "轻砂土", "25.0", "0.0", "0.001732", "0.01495", "0.05946", "0.08409", "48.55", "1.54",
       "81.448196", "94.216185",
       "4239.728325", "30.000000", "34.702863", "1561.628835", "15.000000", "17.351431", "780.814395"},
      {"2.7", "1.35", "0", "0", "30", "30", "20", "10", "10", "0", "0", "38.5", "50.0000", "28", "72", "66",
       "34", "0.5506", "59.0476", "84.6774", "0.0003104", "17.0699", "102.4194", "2.84e-04",
       "壤质砂土", "砂土及壤质砂土", "砂壤土", "极重砂土", "10.0", "0.0", "0.01", "0.07071", "0.1357", "0.1842", "18.42", "2.71",
       "74.677399", "88.190472",
       "3395.333172", "20.000000", "23.619053", "909.333541", "0.000000", "0.000000", "0.000000"},
  };
  const std::size_t firstClass = 27;  // 美国制质地
  const std::size_t classes = 4;
  EXPECT_EQ(results[1][0], CellValue::Text("001"));
  EXPECT_EQ(results[2][0], CellValue::Text("黄土"));
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE("sample " + std::to_string(r + 1));
    // Behind the name, the empty error and the empty hint.
    ASSERT_EQ(results[r + 1].size(), expected[r].size() + 3);
    EXPECT_EQ(results[r + 1][1], CellValue{});
    EXPECT_EQ(results[r + 1][2], CellValue{});
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      const bool text = c + 3 >= firstClass && c + 3 < firstClass + classes;
      EXPECT_EQ(results[r + 1][c + 3],
                text ? CellValue::Text(expected[r][c]) : CellValue::Number(base::ParseNumber(expected[r][c])))
          << header[c + 3];
    }
  }
  EXPECT_EQ(Err(), "已计算 2 个样品。结果已写入“" + PathOf("results.xls") + "”。" + kNoteLine + "\n");
}

// A composition that does not add up to 100 is computed all the same, as
// the window computes it, with the window's hint beside the error; a row
// refused is given none.
TEST_F(BatchRun, CompositionsThatDoNotAddUpAreComputedAndPointedOut) {
  struct Composition {
    const char* name;
    std::string line;
    const char* hint;
  };
  const std::vector<Composition> rows = {
      {"adds up", Sample("A", "2.65,1.25"), ""},
      {"150 percent, with gravel", Sample("B", "2.65,1.25", "10,15,20,25,20,20,15,15,10"),
       "九个径级的机械组成合计 150.0%，不是 100%。质地与粒径特征按九个径级占其合计 150% 的比例计算。"
       "美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。"},
      // The window lets half a percent pass; the texture takes its shares of any other total.
      {"half a percent short: within", Sample("C", "2.65,1.25", "0,5,10,20,20,20,10,10,4.5"),
       "质地与粒径特征按九个径级占其合计 99.5% 的比例计算。"},
      {"more than half a percent short", Sample("D", "2.65,1.25", "0,5,10,20,20,20,10,10,4.4"),
       "九个径级的机械组成合计 99.4%，不是 100%。质地与粒径特征按九个径级占其合计 99.4% 的比例计算。"},
      {"nothing at all", Sample("E", "2.65,1.25", "0,0,0,0,0,0,0,0,0"),
       "九个径级的机械组成合计 0.0%，不是 100%。九个径级的机械组成都是 0，质地与粒径特征未定。"},
      {"refused for its densities", Sample("F", "1.25,2.65", "10,15,20,25,20,20,15,15,10"), ""},
  };
  std::string text = kHeader;
  for (const Composition& row : rows) text += row.line;
  WriteSamples(text);
  EXPECT_EQ(Run(Options()), 1);
  EXPECT_EQ(Run(Options("results.csv")), 1);
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  const std::string csv(bytes.begin(), bytes.end());
  const std::vector<xls::Row> results = ResultRows();
  ASSERT_EQ(results.size(), rows.size() + 1);
  EXPECT_EQ(results[0][2], CellValue::Text("提示"));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    xls::Row row = results[i + 1];
    row.resize(results[0].size());
    const bool refused = i + 1 == rows.size();
    EXPECT_EQ(row[1].kind == xls::CellKind::Empty, !refused);
    EXPECT_EQ(row[2], *rows[i].hint ? CellValue::Text(rows[i].hint) : CellValue{});
    EXPECT_EQ(row[15].kind == xls::CellKind::Number, !refused);  // K%
    EXPECT_NE(csv.find("\r\n" + std::string(1, static_cast<char>('A' + i)) + "," + (refused ? "土壤密度必须大于土壤容重" : "") +
                       "," + rows[i].hint + "," + rows[i].line.substr(2, 4)),
              std::string::npos)
        << csv;
  }
  // The sum takes the classes as they are, as the window's does.
  EXPECT_NE(results[2][23], results[1][23]);
}

TEST_F(BatchRun, CsvResultsHoldTheTextsAsShown) {
  WriteSamples(
      "sample;particle_density;bulk_density;class1;class2;class3;class4;class5;class6;class7;class8;class9;"
      "备注;颜色\n\"A, the first\";2.65;1.25;0;5;10;20;20;20;10;10;5;x;红\n");
  EXPECT_EQ(Run(Options("results.csv")), 0);
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "\xEF\xBB\xBF样品,错误,提示,备注,土粒密度 (g/cm³),土壤容重 (g/cm³),>1.0mm (%),1.0～0.5mm (%),"
            "0.5～0.25mm (%),0.25～0.10mm (%),0.10～0.05mm (%),0.05～0.01mm (%),0.01～0.003mm (%),"
            "0.003～0.001mm (%),<0.001mm (%),K (%),ε (%),δ (%),β (%),γ (%),A,Kmax (%),λij (%),"
            "Σ di² λi % (cm²),u (mm/min),u (cm/h),u (m/s),美国制质地,国际制质地,卡庆斯基制质地,中国制质地,物理性黏粒 (%),"
            "石砾 (%),d10 (mm),d30 (mm),d50 (mm),d60 (mm),Cu,Cc\r\n"
            "\"A, the first\",,,x,2.65,1.25,0,5,10,20,20,20,10,10,5,52.8302,26,74,90,10,0.6054,61.1120,86.4482,"
            "0.0000989,7.0119,42.0714,1.17e-04,砂质壤土,砂质壤土,轻壤土,轻砂土,25.0,0.0,0.001732,0.01495,0.05946,"
            "0.08409,48.55,1.54\r\n");
  EXPECT_NE(Err().find("未识别而略过的列：颜色。"), std::string::npos) << Err();
}

constexpr char kDetailsHeader[] =
    "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
    "0.01～0.003mm,0.003～0.001mm,<0.001mm,饱和持水量,上界深度,下界深度,采样日期,操作者,备注\n";

// A sample with its five details, as the samples file holds them.
std::string WithDetails(const std::string& name, const std::string& densities, const std::string& details) {
  return name + "," + densities + "," + kGoodClasses + ",45," + details + "\n";
}

// The CSV results' lines after the header, each cut into its fields at the
// commas outside quotes.
std::vector<std::vector<std::string>> CsvFields(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t at = csv.find("\r\n") + 2; at < csv.size();) {
    std::vector<std::string>& fields = rows.emplace_back(1);
    bool quoted = false;
    for (; at < csv.size() && (quoted || csv.compare(at, 2, "\r\n") != 0); ++at) {
      if (csv[at] == '"') quoted = !quoted;
      if (csv[at] == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += csv[at];
      }
    }
    at += 2;
  }
  return rows;
}

// The details stand right after the name, the error and the hint; details
// at fault refuse their row in plain words, and keep it as typed with its
// inputs; right ones are kept as stored, the date as yyyy-mm-dd, a depth as
// a number; u in cm/h and m/s stand right behind u, for computed rows only.
TEST_F(BatchRun, SampleDetailsBesideTheNameAndRefusedWhenWrong) {
  struct DetailRow {
    const char* name;
    std::string line;
    std::string error;               // "" for a row that is computed
    std::vector<CellValue> details;  // as the workbook keeps them
    std::string csv;                 // the same five, as the CSV keeps them
  };
  const CellValue none;
  const std::vector<DetailRow> rows = {
      {"right details", WithDetails("A", "2.65,1.25", "0,10.50,2026/3/5, 李明 ,\"表层, 有根\""), "",
       {CellValue::Number(0), CellValue::Number(10.5), CellValue::Text("2026-03-05"), CellValue::Text("李明"),
        CellValue::Text("表层, 有根")},
       "0,10.50,2026-03-05,李明,\"表层, 有根\""},
      {"a depth that is no number", WithDetails("B", "2.65,1.25", "abc,10,2026-03-05,李明,"), "上界深度不是数字：abc",
       {CellValue::Text("abc"), CellValue::Number(10), CellValue::Text("2026-03-05"), CellValue::Text("李明"), none},
       "abc,10,2026-03-05,李明,"},
      {"a bottom depth with its unit typed", WithDetails("C", "2.65,1.25", "0,10cm,,,"), "下界深度不是数字：10cm",
       {CellValue::Number(0), CellValue::Text("10cm"), none, none, none}, "0,10cm,,,"},
      {"the top below the bottom", WithDetails("D", "2.65,1.25", "20,10,,,"),
       "上界深度 20 cm 在下界深度 10 cm 之下：上界应浅于下界", {CellValue::Number(20), CellValue::Number(10), none, none, none},
       "20,10,,,"},
      {"a day February lacks", WithDetails("E", "2.65,1.25", ",,2026-02-30,,"), "采样日期不是有效的日期：2026-02-30",
       {none, none, CellValue::Text("2026-02-30"), none, none}, ",,2026-02-30,,"},
      {"a control character in a date, shown as an escape", WithDetails("F", "2.65,1.25", ",,2026-03\x1B[2J,,"),
       "采样日期不是有效的日期：2026-03\\x1B[2J", {none, none, CellValue::Text("2026-03\x1B[2J"), none, none},
       ",,2026-03\x1B[2J,,"},
      {"wrong details beside a missing input", WithDetails("G", "2.65,", ",,2026-13-01,,"),
       "缺少土壤容重；采样日期不是有效的日期：2026-13-01", {none, none, CellValue::Text("2026-13-01"), none, none},
       ",,2026-13-01,,"},
      {"right details of a row refused for its densities", WithDetails("H", "1.25,2.65", "5,5,2026.12.1,,"),
       "土壤密度必须大于土壤容重", {CellValue::Number(5), CellValue::Number(5), CellValue::Text("2026-12-01"), none, none},
       "5,5,2026-12-01,,"},
      {"a depth above the surface", WithDetails("I", "2.65,1.25", "-5,0,,,=1+1"), "",
       {CellValue::Number(-5), CellValue::Number(0), none, none, CellValue::Text("=1+1")}, "-5,0,,,'=1+1"},
      {"no details", WithDetails("J", "2.65,1.25", ",,,,"), "", {none, none, none, none, none}, ",,,,"},
      {"a remark no cell holds", WithDetails("K", "2.65,1.25", ",,,," + std::string(32768, 'r')),
       "备注超过 32767 个字符，结果的单元格容纳不下",
       {none, none, none, none, CellValue::Text(std::string(60, 'r') + "…（共 32768 个字符）")},
       ",,,," + std::string(60, 'r') + "…（共 32768 个字符）"},
      {"a depth no cell holds, and no number", WithDetails("L", "2.65,1.25", std::string(32768, 'd') + ",,,,"),
       "上界深度超过 32767 个字符，结果的单元格容纳不下；上界深度不是数字：" + std::string(60, 'd') + "…（共 32768 个字符）",
       {CellValue::Text(std::string(60, 'd') + "…（共 32768 个字符）"), none, none, none, none},
       std::string(60, 'd') + "…（共 32768 个字符）,,,,"},
  };
  std::string text = kDetailsHeader;
  for (const DetailRow& row : rows) text += row.line;
  WriteSamples(text);
  EXPECT_EQ(Run(Options()), 1);
  EXPECT_EQ(Run(Options("results.csv")), 1);
  const std::vector<xls::Row> results = ResultRows();
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  const std::string csv(bytes.begin(), bytes.end());
  const std::vector<std::vector<std::string>> csvRows = CsvFields(csv);

  const std::vector<std::string> leading = {"样品", "错误", "提示", "上界深度 (cm)", "下界深度 (cm)", "采样日期", "操作者",
                                            "备注", "土粒密度 (g/cm³)"};
  ASSERT_EQ(results.size(), rows.size() + 1);
  ASSERT_EQ(csvRows.size(), rows.size());
  for (std::size_t c = 0; c < leading.size(); ++c) EXPECT_EQ(results[0][c], CellValue::Text(leading[c]));
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF" + base::Joined(leading, ","), 0), 0u) << csv.substr(0, 200);
  // u in mm/min, cm/h and m/s, the last three results of the chain; the
  // twelve texture columns, then the pore water.
  const std::size_t u = 8 + 12 + 9;
  EXPECT_EQ(results[0][u], CellValue::Text("u (mm/min)"));
  EXPECT_EQ(results[0][u + 1], CellValue::Text("u (cm/h)"));
  EXPECT_EQ(results[0][u + 2], CellValue::Text("u (m/s)"));
  EXPECT_EQ(results[0][u + 3], CellValue::Text("美国制质地"));
  EXPECT_EQ(results[0][u + 14], CellValue::Text("Cc"));
  EXPECT_EQ(results[0][u + 15], CellValue::Text("λ空 (%)"));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    xls::Row row = results[i + 1];
    row.resize(results[0].size());
    const bool refused = !rows[i].error.empty();
    EXPECT_EQ(row[1], refused ? CellValue::Text(rows[i].error) : CellValue{});
    for (std::size_t d = 0; d < 5; ++d) EXPECT_EQ(row[3 + d], rows[i].details[d]) << leading[3 + d];
    EXPECT_EQ(row[8], CellValue::Number(rows[i].line.find("1.25,2.65") != std::string::npos ? 1.25 : 2.65));
    for (std::size_t c = u - 9; c <= u + 14; ++c) EXPECT_EQ(row[c].kind == xls::CellKind::Empty, refused) << c;

    const std::vector<std::string>& fields = csvRows[i];
    ASSERT_GT(fields.size(), u + 2);
    EXPECT_EQ(fields[1], rows[i].error);
    std::string details = fields[3];
    for (std::size_t d = 4; d < 8; ++d) details += "," + fields[d];
    EXPECT_EQ(details, rows[i].csv);
    if (!refused) {
      // Each as its text reads: four decimals, and three significant digits.
      EXPECT_EQ(row[u + 1], CellValue::Number(base::ParseNumber(fields[u + 1])));
      EXPECT_EQ(row[u + 2], CellValue::Number(base::ParseNumber(fields[u + 2])));
      EXPECT_EQ(fields[u + 1], base::FormatFixed(base::ParseNumber(fields[u]) * 6, 4));
      EXPECT_EQ(fields[u + 2].size(), std::string("1.17e-04").size()) << fields[u + 2];
    }
  }
  EXPECT_EQ(csvRows[0][u], "7.0119");
  EXPECT_EQ(csvRows[0][u + 1], "42.0714");
  EXPECT_EQ(csvRows[0][u + 2], "1.17e-04");
}

// Only the detail columns the samples have are kept, in the results' own
// order whatever the file's, English keys as Chinese ones.
TEST_F(BatchRun, OnlyTheDetailColumnsTheSamplesHave) {
  struct Columns {
    const char* name;
    std::string header;  // the columns in front of the inputs
    std::string values;
    std::vector<std::string> kept;  // the headers after 提示
  };
  const std::vector<Columns> cases = {
      {"none", "样品", "A", {}},
      {"the operator and the top depth, the file's order the other way", "操作者,样品,上界深度", "王,A,0", {"上界深度 (cm)", "操作者"}},
      {"English keys", "remark,sample,sampling_date,bottom_depth", "r,A,2026-1-2,30",
       {"下界深度 (cm)", "采样日期", "备注"}},
  };
  for (const Columns& c : cases) {
    SCOPED_TRACE(c.name);
    std::string classes = std::string(kHeader).substr(std::string("样品,").size());
    classes.pop_back();  // its line break
    WriteSamples(c.header + "," + classes + "\n" + c.values + ",2.65,1.25," + kGoodClasses + ",45\n");
    EXPECT_EQ(Run(Options("results.xls", true)), 0) << Err();
    const std::vector<xls::Row> results = ResultRows();
    ASSERT_EQ(results.size(), 2u);
    ASSERT_GT(results[0].size(), 4 + c.kept.size());
    EXPECT_EQ(results[0][2], CellValue::Text("提示"));
    for (std::size_t k = 0; k < c.kept.size(); ++k) EXPECT_EQ(results[0][3 + k], CellValue::Text(c.kept[k]));
    EXPECT_EQ(results[0][3 + c.kept.size()], CellValue::Text("土粒密度 (g/cm³)"));
    EXPECT_EQ(results[1][0], CellValue::Text("A"));
    EXPECT_EQ(results[1][3 + c.kept.size()], CellValue::Number(2.65));
  }
}

// A cell that no results cell can hold makes its row a bad row, in either
// format alike; every other row is written.
TEST_F(BatchRun, CellsNoResultsCellHoldsAreBadRows) {
  const std::string huge = "1" + std::string(309, '0');
  const std::string longName(32768, 'n');
  const std::string longClass = "0." + std::string(32766, '5');
  struct BadCell {
    const char* name;
    std::string line;
    std::string error;
  };
  const std::vector<BadCell> rows = {
      {"a good row", Sample("A", "2.65,1.25"), ""},
      {"a density beyond any double", Sample("B", huge + ",1.25"),
       "土粒密度“" + huge.substr(0, 60) + "…（共 310 个字符）”不是有限的数"},
      {"a name of 32,768 characters", Sample(longName, "2.65,1.25"), "样品超过 32767 个字符，结果的单元格容纳不下"},
      {"a class of 32,768 characters", Sample("D", "2.65,1.25", longClass + ",5,10,20,20,20,10,10,5"),
       ">1.0mm超过 32767 个字符，结果的单元格容纳不下"},
      {"a name of 32,767 characters fits", Sample(std::string(32767, 'm'), "2.65,1.25"), ""},
      {"32,767 characters, one beyond the basic plane", Sample(std::string(32765, 'm') + "𠀀", "2.65,1.25"), ""},
      {"32,768 characters, one beyond the basic plane", Sample(std::string(32766, 'm') + "𠀀", "2.65,1.25"),
       "样品超过 32767 个字符，结果的单元格容纳不下"},
  };
  std::string text = kHeader;
  for (const BadCell& row : rows) text += row.line;
  WriteSamples(text);
  for (const char* results : {"results.xls", "results.csv"}) {
    SCOPED_TRACE(results);
    EXPECT_EQ(Run(Options(results)), 1);
    EXPECT_EQ(Err().rfind("已计算 3 个样品，拒绝 4 个（样品文件第 3、4、5、8 行，原因见“错误”列）。", 0), 0u)
        << Err().substr(0, 300);
  }
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  const std::string csv(bytes.begin(), bytes.end());
  const std::vector<xls::Row> results = ResultRows();
  ASSERT_EQ(results.size(), rows.size() + 1);
  // Each CSV line after the header, its fields split at the commas, which
  // none of these rows holds inside a field.
  std::vector<std::vector<std::string>> csvRows;
  for (std::size_t at = csv.find("\r\n") + 2; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    std::vector<std::string>& fields = csvRows.emplace_back();
    std::stringstream line(csv.substr(at, end - at));
    for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
    at = end + 2;
  }
  ASSERT_EQ(csvRows.size(), rows.size());
  const std::size_t errorColumn = 1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    xls::Row row = results[i + 1];
    row.resize(results[0].size());
    EXPECT_EQ(row[errorColumn], rows[i].error.empty() ? CellValue{} : CellValue::Text(rows[i].error));
    ASSERT_GT(csvRows[i].size(), errorColumn);
    EXPECT_EQ(csvRows[i][errorColumn], rows[i].error);
  }
  // What no cell holds is kept as its start and length; a number beyond
  // any double as its text.
  EXPECT_EQ(results[3][0], CellValue::Text(std::string(60, 'n') + "…（共 32768 个字符）"));
  EXPECT_EQ(results[2][3], CellValue::Text(huge));
}

// Whatever the samples hold, every message line stays short and shows
// control characters as escapes, never raw.
TEST_F(BatchRun, MessagesStayShortWhateverTheSamplesHold) {
  std::string header = std::string(kHeader);
  header.pop_back();
  for (int i = 0; i < 5000; ++i) header += ",\x1B]0;title\x07\x1B[2J" + std::to_string(i);
  std::string text = header + "\n" + Sample("A", "2.65,1.25") + Sample("B", "2.65," + std::string(10 << 20, '9') + "x") +
                     Sample("C", "2.65\x1B[2J,1.25");
  for (int i = 0; i < 100; ++i) text += Sample("D", "1.25,2.65");
  WriteSamples(text);
  for (const char* results : {"results.xls", "results.csv"}) {
    SCOPED_TRACE(results);
    EXPECT_EQ(Run(Options(results, true)), 1);
    const std::string err = Err();
    std::size_t start = 0;
    while (start < err.size()) {
      const std::size_t end = err.find('\n', start);
      EXPECT_LE(end - start, 2000u) << err.substr(start, 300);
      start = end + 1;
    }
    EXPECT_EQ(std::count_if(err.begin(), err.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              std::count(err.begin(), err.end(), '\n'));
    EXPECT_NE(err.find("（样品文件第 3、4、5、6、"), std::string::npos) << err.substr(0, 300);
    EXPECT_NE(err.find("拒绝 102 个（样品文件第 3、4、5、6、7、8、9、10、11、12 行……另有 92 行，见结果的“错误”列）"),
              std::string::npos)
        << err.substr(0, 300);
    EXPECT_NE(err.find("未识别而略过的列：\\x1B]0;title\\x07\\x1B[2J0、"), std::string::npos) << err.substr(0, 300);
    EXPECT_NE(err.find("、…（共 5000 个）。"), std::string::npos) << err.substr(0, 300);
  }
  const std::vector<xls::Row> rows = ResultRows();
  ASSERT_EQ(rows.size(), 104u);
  EXPECT_EQ(rows[2][1], CellValue::Text("土壤容重超过 32767 个字符，结果的单元格容纳不下"));
  EXPECT_EQ(rows[3][1], CellValue::Text("土粒密度“2.65\\x1B[2J”不是数字"));
}

// A text cell a spreadsheet would evaluate as a formula is kept as text in
// CSV by a leading apostrophe; numbers, and the workbook's texts, stay as
// they are.
TEST_F(BatchRun, CsvTextsThatLookLikeFormulasStayTexts) {
  struct Formula {
    const char* name;
    std::string sample;  // its name as the samples file holds it
    std::string shown;   // its name as the CSV results hold it
  };
  const std::vector<Formula> rows = {
      {"a formula", "\"=HYPERLINK(\"\"file:///etc/passwd\"\",\"\"x\"\")\"",
       "\"'=HYPERLINK(\"\"file:///etc/passwd\"\",\"\"x\"\")\""},
      {"a sum", "=1+1", "'=1+1"},
      {"a plus sign", "+1", "'+1"},
      {"a minus sign", "-1", "'-1"},
      {"an at sign", "@SUM(A1)", "'@SUM(A1)"},
      {"a leading tab", "\"\tx\"", "'\tx"},
      {"a leading carriage return", "\"\rx\"", "\"'\rx\""},
      {"a formula sign later in the text", "a=1", "a=1"},
  };
  std::string text = kHeader;
  for (const Formula& row : rows) text += Sample(row.sample, "2.65,1.25");
  text += Sample("N", "2.65,-1.25");
  WriteSamples(text);
  EXPECT_EQ(Run(Options("results.csv")), 1);
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  const std::string written(bytes.begin(), bytes.end());
  for (const Formula& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(written.find("\r\n" + row.shown + ",,,2.65,1.25,0,5,"), std::string::npos) << written;
  }
  EXPECT_NE(written.find("\r\nN,土壤容重“-1.25”不是数字,,2.65,'-1.25,0,5,"), std::string::npos) << written;

  EXPECT_EQ(Run(Options("results.xls")), 1);
  const std::vector<xls::Row> results = ResultRows();
  ASSERT_EQ(results.size(), rows.size() + 2);
  EXPECT_EQ(results[1][0], CellValue::Text("=HYPERLINK(\"file:///etc/passwd\",\"x\")"));
  EXPECT_EQ(results[2][0], CellValue::Text("=1+1"));
  EXPECT_EQ(results[9][4], CellValue::Text("-1.25"));
}

// A workbook cell as its CSV field shows it: a text as itself, in quotes
// when it holds a comma (none of these texts holds a quote or starts like a
// formula), a number as the text that reads as it, nothing as nothing.
void ExpectSameCell(const CellValue& cell, const std::string& field) {
  if (cell.kind == xls::CellKind::Number) {
    EXPECT_EQ(base::ParseNumber(field), cell.number) << field;
  } else if (cell.kind == xls::CellKind::Text) {
    EXPECT_EQ(field, cell.text.find(',') != std::string::npos ? "\"" + cell.text + "\"" : cell.text);
  } else {
    EXPECT_EQ(field, "");
  }
}

// The two forms of the results hold the same cells: every text of a
// workbook cell is its CSV field, every number reads from it. Texts repeat
// down a column in runs and in turns (names, hints, errors, classes, dates),
// beside texts met only once, and rows are computed, refused for their
// densities and refused for their inputs.
TEST_F(BatchRun, TheWorkbookAndTheCsvHoldTheSameCells) {
  const std::vector<std::string> names = {"A", "A", "A", "B", "A", "B", "B", "黄土", "黄土", "A", "",
                                          "甲, 乙", "单独的名字", "B", "B", "A"};
  const std::vector<std::string> classes = {kGoodClasses, kGoodClasses, "0,0,30,30,20,10,10,0,0",
                                            "12.5,20.25,30,15,10,5,3,2.25,2", "0,0,2,5,8,15,20,25,25",
                                            "0,0,30,30,20,10,10,0,0", "0,0,0,0,0,0,0,0,100"};
  const std::vector<std::string> densities = {"2.65,1.25", "2.7,1.35", "2.650,1.180", "2.65,2.70", "2.65,1.25",
                                              "2.66,1.52", "2.65,abc"};
  const std::vector<std::string> details = {"0,10,2026/3/5,李明,",     "0,10,2026/3/5,李明,",
                                            "5,20.5,,王,\"表层, 有根\"", ",,2026-02-30,,",
                                            "0,10,2026/3/5,李明,",     ",,,,"};
  std::string text = kDetailsHeader;
  for (std::size_t i = 0; i < 3 * names.size(); ++i) {
    text += names[i % names.size()] + "," + densities[i % densities.size()] + "," + classes[(i / 2) % classes.size()] +
            "," + (i % 5 == 4 ? "" : "45") + "," + details[i % details.size()] + "\n";
  }
  WriteSamples(text);
  EXPECT_EQ(Run(Options("results.xls")), 1);
  EXPECT_EQ(Run(Options("results.csv")), 1);
  const std::vector<xls::Row> workbook = ResultRows();
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  const std::vector<std::vector<std::string>> csv = CsvFields(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(workbook.size(), 3 * names.size() + 1);
  ASSERT_EQ(csv.size(), workbook.size() - 1);
  for (std::size_t r = 0; r < csv.size(); ++r) {
    SCOPED_TRACE("sample " + std::to_string(r + 1));
    const xls::Row& row = workbook[r + 1];
    ASSERT_LE(row.size(), csv[r].size());
    for (std::size_t c = 0; c < csv[r].size(); ++c) {
      SCOPED_TRACE(workbook[0][c].text);
      ExpectSameCell(c < row.size() ? row[c] : CellValue{}, csv[r][c]);
    }
  }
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
      {"the program's own lock name", Options(".实验数据.xls.lock", true),
       "不能叫“.实验数据.xls.lock”：这是本程序自己的锁文件或临时文件的名字"},
      {"the program's own temporary name", Options(".results.xls.AbCdEfGhIjKl.tmp", true),
       "不能叫“.results.xls.AbCdEfGhIjKl.tmp”：这是本程序自己的锁文件或临时文件的名字"},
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

// An .xls sheet holds 65,535 samples: more are refused before any is
// computed, unless the results go to .xlsx or CSV.
TEST_F(BatchRun, MoreSamplesThanAnXlsSheetHoldsNeedXlsxOrCsv) {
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
              "样品有 65536 个，Excel 97-2003 工作表最多容纳 65535 个；请用 -o 给出 .xlsx 或 .csv 结果文件。");
  }
  EXPECT_EQ(progressCalls, 0u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"samples.csv"});

  for (const char* results : {"results.csv", "results.xlsx"}) {
    SCOPED_TRACE(results);
    progressCalls = 0;
    const batch::BatchSummary summary = batch::RunBatch(Options(results), count);
    EXPECT_EQ(summary.computed, batch::kMaxWorkbookSamples + 1);
    EXPECT_GT(progressCalls, 0u);
  }
  EXPECT_GT(fs::file_size(PathOf("results.xlsx")), 0u);
}

TEST(BatchResultsPath, EachFormHoldsItsSheetsRows) {
  struct Row {
    const char* meaning;
    const char* file;
    std::optional<std::size_t> most;
  };
  const Row rows[] = {
      {"CSV, without a limit", "results.csv", std::nullopt},
      {"CSV in capitals", "RESULTS.CSV", std::nullopt},
      {"an Excel 2007+ workbook", "results.xlsx", batch::kMaxXlsxSamples},
      {"an Excel 2007+ workbook in capitals", "results.XLSX", batch::kMaxXlsxSamples},
      {"an Excel 97-2003 workbook", "results.xls", batch::kMaxWorkbookSamples},
      {"any other name, written as .xls", "results.dat", batch::kMaxWorkbookSamples},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(batch::MostSamplesIn(row.file), row.most);
  }
  EXPECT_EQ(batch::kMaxXlsxSamples, 1048575u);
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

// The summary names at most ten refused lines and counts the rest, however
// many there are.
TEST(BatchSummaryText, NamesTheFirstTenRefusedLines) {
  const auto lines = [](std::size_t count) {
    std::vector<std::size_t> refused;
    for (std::size_t i = 0; i < count; ++i) refused.push_back(2 * i + 3);
    return refused;
  };
  struct Case {
    const char* name;
    std::size_t refused;
    const char* expected;
  };
  const Case cases[] = {
      {"none refused", 0, "已计算 5 个样品。结果已写入“r.xls”。"},
      {"one refused", 1, "已计算 5 个样品，拒绝 1 个（样品文件第 3 行，原因见“错误”列）。结果已写入“r.xls”。"},
      {"ten refused, all named", 10,
       "已计算 5 个样品，拒绝 10 个（样品文件第 3、5、7、9、11、13、15、17、19、21 行，原因见“错误”列）。"
       "结果已写入“r.xls”。"},
      {"eleven refused, one counted", 11,
       "已计算 5 个样品，拒绝 11 个（样品文件第 3、5、7、9、11、13、15、17、19、21 行……另有 1 行，"
       "见结果的“错误”列）。结果已写入“r.xls”。"},
      {"six thousand refused", 6000,
       "已计算 5 个样品，拒绝 6000 个（样品文件第 3、5、7、9、11、13、15、17、19、21 行……另有 5990 行，"
       "见结果的“错误”列）。结果已写入“r.xls”。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    batch::BatchSummary summary;
    summary.results = "r.xls";
    summary.computed = 5;
    summary.refusedLines = lines(c.refused);
    EXPECT_EQ(batch::SummaryText(summary), c.expected + kNoteLine);
  }
}

// How the grading figures were read is said once, as the summary's last
// line, and only when some sample was computed: without one no figure was
// shown.
TEST(BatchSummaryText, SaysOnceHowTheFiguresWereRead) {
  const std::string note = "d10、d30、d50、d60 及美国制、国际制的黏粒与粉粒由颗粒分布曲线按粒径的对数线性内插读出，不外推。";
  struct Case {
    const char* name;
    std::size_t computed;
    std::size_t refused;
    std::vector<std::string> ignored;
    bool noted;
  };
  const Case cases[] = {
      {"one computed", 1, 0, {}, true},
      {"many computed, some refused, a column ignored", 300, 2, {"颜色"}, true},
      {"every sample refused", 0, 3, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    batch::BatchSummary summary;
    summary.results = "r.csv";
    summary.computed = c.computed;
    summary.refusedLines.assign(c.refused, 2);
    summary.ignoredHeaders = c.ignored;
    const std::string text = batch::SummaryText(summary);
    const std::size_t at = text.find(note);
    EXPECT_EQ(at != std::string::npos, c.noted) << text;
    if (c.noted) {
      EXPECT_EQ(at + note.size(), text.size()) << text;
      EXPECT_EQ(text[at - 1], '\n') << text;
      EXPECT_EQ(text.find(note, at + 1), std::string::npos) << text;
    }
  }
}

// Reports are made for computed samples only, after the results, and
// placed by the batch under their names; a report not written makes the
// batch a failure that still says what was computed and keeps what was
// written.
TEST_F(BatchRun, ReportsOfTheComputedSamples) {
  WriteSamples(std::string(kHeader) + Sample("A", "2.65,1.25") + Sample("B", "1.25,2.65") +
               Sample("a", "2.7,1.35"));
  std::vector<std::string> made;
  BatchOptions options = Options();
  options.reports = PathOf("reports");
  options.makeReport = [&](const batch::ReportContent& content) {
    const std::string& name = content.details.name;
    const calc::SampleTexts& texts = content.texts;
    EXPECT_TRUE(fs::exists(PathOf("results.xls")));
    made.push_back(name + " " + texts.particleDensity + " " + texts.porosity + " " + texts.classPercents[8] +
                   " " + texts.permeability);
    return batch::MadeReport{{name.begin(), name.end()}, std::nullopt};
  };
  EXPECT_EQ(Run(options), 1);
  EXPECT_EQ(made, (std::vector<std::string>{"A 2.65 52.8302% 5 7.0119", "a 2.7 50.0000% 5 4.2620"}));
  EXPECT_EQ(EntriesOf("reports"), (std::vector<std::string>{"A.pdf", "a-第4行.pdf"}));
  EXPECT_EQ(store_test::ReadBytes(PathOf("reports/a-第4行.pdf")), (std::vector<std::uint8_t>{'a'}));
  EXPECT_NE(Err().find("。另写出 2 份报告。"), std::string::npos) << Err();

  options.force = true;
  options.makeReport = [](const batch::ReportContent& content) {
    const std::string& name = content.details.name;
    return name == "A" ? batch::MadeReport{{}, "磁盘已满"} : batch::MadeReport{{'n', 'e', 'w'}, std::nullopt};
  };
  EXPECT_EQ(Run(options), batch::kBatchFailed);
  EXPECT_EQ(Err(), "批量计算失败：已计算 2 个样品，拒绝 1 个（样品文件第 3 行，原因见“错误”列）。结果已写入“" +
                       PathOf("results.xls") + "”。另写出 1 份报告。\n有 1 份报告没有写出：\n第2行（A.pdf）：磁盘已满" +
                       kNoteLine + "\n");
  EXPECT_EQ(store_test::ReadBytes(PathOf("reports/a-第4行.pdf")), (std::vector<std::uint8_t>{'n', 'e', 'w'}));

  store_test::WriteBytes(PathOf("a file"), {'x'});
  options.results = PathOf("other.xls");
  for (const char* directory : {"a file", "a file/reports"}) {
    SCOPED_TRACE(directory);
    options.reports = PathOf(directory);
    EXPECT_EQ(Run(options), batch::kBatchFailed);
    EXPECT_NE(Err().find("无法建立报告目录“" + PathOf(directory) + "”"), std::string::npos) << Err();
    EXPECT_FALSE(fs::exists(PathOf("other.xls")));
  }
  // The reason in Chinese, as every other failure of the batch says it.
  EXPECT_NE(Err().find("：路径中有一项不是目录。"), std::string::npos) << Err();
}

// Each report gets its sample's details as they are kept; a sample
// refused for its details gets none.
TEST_F(BatchRun, ReportsGetTheSamplesDetails) {
  WriteSamples(std::string(kDetailsHeader) + WithDetails(" A ", "2.65,1.25", " 0 ,10,2026/3/5, 李明 ,表层") +
               WithDetails("B", "2.65,1.25", "10,0,,,") + WithDetails("C", "2.7,1.35", ",,,,"));
  std::vector<calc::SampleDetails> given;
  BatchOptions options = Options();
  options.reports = PathOf("reports");
  options.makeReport = [&](const batch::ReportContent& content) {
    given.push_back(content.details);
    return batch::MadeReport{{'r'}, std::nullopt};
  };
  EXPECT_EQ(Run(options), 1);
  ASSERT_EQ(given.size(), 2u);
  const auto fields = [](const calc::SampleDetails& d) {
    return std::vector<std::string>{d.name, d.topDepth, d.bottomDepth, d.samplingDate, d.operatorName, d.remark};
  };
  EXPECT_EQ(fields(given[0]), (std::vector<std::string>{"A", "0", "10", "2026-03-05", "李明", "表层"}));
  EXPECT_EQ(fields(given[1]), (std::vector<std::string>{"C", "", "", "", "", ""}));
  EXPECT_EQ(EntriesOf("reports"), (std::vector<std::string>{"A.pdf", "C.pdf"}));
}

// A report is never written through a link and never replaces a file
// without --force; with it, a regular file is replaced, and whatever else
// holds a report's name is left as it is and told.
TEST_F(BatchRun, ReportsNeverFollowALinkNorReplaceWithoutForce) {
  WriteSamples(std::string(kHeader) + Sample("s1", "2.65,1.25") + Sample("s2", "2.7,1.35"));
  struct Planted {
    const char* name;
    std::function<void(const fs::path&)> plant;  // at rep/s1.pdf
    bool force;
    int status;
    bool resultsWritten;
    const char* says;
  };
  const fs::path victim = PathOf("elsewhere/victim.txt");
  const auto link = [](const fs::path& at) { fs::create_symlink("../elsewhere/victim.txt", at); };
  const auto file = [](const fs::path& at) { store_test::WriteBytes(at, {'o', 'l', 'd'}); };
  const auto directory = [](const fs::path& at) { fs::create_directory(at); };
  const std::vector<Planted> rows = {
      {"a link, without --force", link, false, batch::kBatchFailed, false, "已有 1 份同名的报告：s1.pdf；要替换它们，请加 --force"},
      {"a link, with --force", link, true, batch::kBatchFailed, true, "第2行（s1.pdf）：“" },
      {"a dangling link, with --force", [](const fs::path& at) { fs::create_symlink("../nowhere/new.txt", at); },
       true, batch::kBatchFailed, true, "是符号链接，不是普通文件；报告既不经它写出，也不替换它。"},
      {"a file, without --force", file, false, batch::kBatchFailed, false, "已有 1 份同名的报告：s1.pdf"},
      {"a directory, with --force", directory, true, batch::kBatchFailed, true, "是目录，不是普通文件"},
      {"a file, with --force", file, true, 0, true, "另写出 2 份报告。"},
  };
  for (const Planted& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(PathOf("rep"));
    fs::remove_all(PathOf("elsewhere"));
    fs::remove(PathOf("results.xls"));
    fs::create_directories(PathOf("rep"));
    fs::create_directories(PathOf("elsewhere"));
    store_test::WriteBytes(victim, {'v', 'i', 'c', 't', 'i', 'm'});
    row.plant(PathOf("rep/s1.pdf"));
    const fs::file_status planted = fs::symlink_status(PathOf("rep/s1.pdf"));

    BatchOptions options = Options("results.xls", row.force);
    options.reports = PathOf("rep");
    options.makeReport = [](const batch::ReportContent& content) {
      const std::string& name = content.details.name;
      return batch::MadeReport{{name.begin(), name.end()}, std::nullopt};
    };
    EXPECT_EQ(Run(options), row.status);
    EXPECT_NE(Err().find(row.says), std::string::npos) << Err();
    EXPECT_EQ(fs::exists(PathOf("results.xls")), row.resultsWritten);
    EXPECT_EQ(EntriesOf("elsewhere"), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(store_test::ReadBytes(victim), (std::vector<std::uint8_t>{'v', 'i', 'c', 't', 'i', 'm'}));
    const bool replaced = row.status == 0;
    EXPECT_EQ(fs::symlink_status(PathOf("rep/s1.pdf")).type(), replaced ? fs::file_type::regular : planted.type());
    EXPECT_EQ(store_test::ReadBytes(PathOf("rep/s2.pdf")).size(), row.resultsWritten ? 2u : 0u);
    if (replaced) {
      EXPECT_EQ(store_test::ReadBytes(PathOf("rep/s1.pdf")), (std::vector<std::uint8_t>{'s', '1'}));
    }
  }
}

// A name taken while the batch runs, after its check, is kept as it is:
// without --force the report is made only where nothing holds its name by
// the moment it gets it.
TEST_F(BatchRun, ANameTakenWhileTheBatchRunsIsKept) {
  WriteSamples(std::string(kHeader) + Sample("s1", "2.65,1.25") + Sample("s2", "2.7,1.35"));
  fs::create_directories(PathOf("elsewhere"));
  store_test::WriteBytes(PathOf("elsewhere/victim.txt"), {'v'});
  BatchOptions options = Options();
  options.reports = PathOf("rep");
  options.makeReport = [this](const batch::ReportContent& content) {
    const std::string& name = content.details.name;
    // Planted just before s2's report is placed.
    if (name == "s2") fs::create_symlink("../elsewhere/victim.txt", PathOf("rep/s2.pdf"));
    return batch::MadeReport{{name.begin(), name.end()}, std::nullopt};
  };
  EXPECT_EQ(Run(options), batch::kBatchFailed);
  EXPECT_NE(Err().find("有 1 份报告没有写出：\n第3行（s2.pdf）：无法保存报告“"), std::string::npos) << Err();
  EXPECT_NE(Err().find("：文件已存在；文件保持原样。"), std::string::npos) << Err();
  EXPECT_EQ(store_test::ReadBytes(PathOf("rep/s1.pdf")), (std::vector<std::uint8_t>{'s', '1'}));
  EXPECT_TRUE(fs::is_symlink(PathOf("rep/s2.pdf")));
  EXPECT_EQ(store_test::ReadBytes(PathOf("elsewhere/victim.txt")), std::vector<std::uint8_t>{'v'});
}

// However hostile the names, every computed sample gets a file of its own,
// even where file names ignore ASCII case.
TEST_F(BatchRun, EveryReportGetsItsOwnFile) {
  struct NameSet {
    const char* name;
    std::vector<std::string> samples;
  };
  const std::string hundred(100, 'y');
  const std::vector<NameSet> sets = {
      {"duplicates", {"x", "x", "x", "x"}},
      {"a name equal to another's suffixed form", {"x", "x-第4行", "x", "x-第4行-2", "x"}},
      {"names equal but for ASCII case", {"Ab", "aB", "AB", "ab-第3行"}},
      {"names cut to the same 100 bytes", {hundred + "1", hundred + "2", hundred, hundred + "-第3行"}},
      {"reserved names", {"CON", "_CON", "con.", "Con", "nul.txt"}},
      {"empty names and line names", {"", "第3行", "", "第2行-2", " ", "第2行"}},
      {"unsafe characters made the same", {"a/b", "a:b", "a_b", "a\x1B" "b", "a\xC2\x9B" "b"}},
      {"the program's own sidecar names", {".x.lock", ".r.pdf.AbCdEfGhIjKl.tmp"}},
  };
  int set = 0;
  for (const NameSet& names : sets) {
    SCOPED_TRACE(names.name);
    std::string text = kHeader;
    for (const std::string& name : names.samples) text += Sample(name, "2.65,1.25");
    WriteSamples(text);
    const std::string directory = "reports" + std::to_string(++set);
    BatchOptions options = Options("results.xls", true);
    options.reports = PathOf(directory);
    int made = 0;
    options.makeReport = [&made](const batch::ReportContent&) {
      const std::string n = std::to_string(made++);
      return batch::MadeReport{{n.begin(), n.end()}, std::nullopt};
    };
    EXPECT_EQ(Run(options), 0) << Err();
    EXPECT_NE(Err().find("另写出 " + std::to_string(names.samples.size()) + " 份报告。"), std::string::npos)
        << Err();
    const std::vector<std::string> files = EntriesOf(directory);
    std::set<std::string> folded;
    std::set<std::string> contents;
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      folded.insert(base::FoldAsciiCase(file));
      const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf(directory + "/" + file));
      contents.insert(std::string(bytes.begin(), bytes.end()));
      EXPECT_TRUE(file.ends_with(".pdf"));
      EXPECT_LE(base::Cp936Length(file), 100u + 4u);
      EXPECT_FALSE(IsSidecarName(file));
      // Nothing a message would show as an escape.
      EXPECT_EQ(base::ShownText(file).find('\\'), std::string::npos);
    }
    EXPECT_EQ(files.size(), names.samples.size());
    EXPECT_EQ(folded.size(), names.samples.size());
    EXPECT_EQ(contents.size(), names.samples.size());
  }
}

// Reports that cannot be written: the results and every report written
// stay, each whole; the summary names how many and which, and the status
// is a failure, never success.
TEST_F(BatchRun, ReportsNotWrittenAreToldAndTheRestStay) {
  std::string text = kHeader;
  for (int i = 1; i <= 30; ++i) text += Sample(Numbered("s", i), "2.65,1.25");
  WriteSamples(text);
  struct Failing {
    const char* name;
    std::function<std::optional<std::string>(int made)> fail;  // before the report of the made-th sample
    std::size_t written;
    std::string says;
  };
  const std::vector<Failing> rows = {
      {"the maker fails for every third sample",
       [](int made) { return made % 3 == 0 ? std::optional<std::string>("无法开始绘制页面") : std::nullopt; }, 20,
       "有 10 份报告没有写出：\n第4行（s3.pdf）：无法开始绘制页面\n第7行（s6.pdf）：无法开始绘制页面\n"},
      {"the reports directory turns into a file after 14 reports",
       [this](int made) {
         if (made == 15) {
           fs::rename(PathOf("rep"), PathOf("rep-moved"));
           store_test::WriteBytes(PathOf("rep"), {'x'});
         }
         return std::optional<std::string>();
       },
       14, "有 16 份报告没有写出：\n第16行（s15.pdf）：无法保存"},
  };
  for (const Failing& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(PathOf("rep"));
    fs::remove_all(PathOf("rep-moved"));
    BatchOptions options = Options("results.xls", true);
    options.reports = PathOf("rep");
    int made = 0;
    options.makeReport = [&](const batch::ReportContent& content) {
      const std::string& name = content.details.name;
      if (auto failure = row.fail(++made)) return batch::MadeReport{{}, failure};
      return batch::MadeReport{{name.begin(), name.end()}, std::nullopt};
    };
    EXPECT_EQ(Run(options), batch::kBatchFailed);
    EXPECT_EQ(Err().rfind("批量计算失败：已计算 30 个样品。结果已写入“", 0), 0u) << Err();
    EXPECT_NE(Err().find("另写出 " + std::to_string(row.written) + " 份报告。"), std::string::npos) << Err();
    EXPECT_NE(Err().find(row.says), std::string::npos) << Err();
    EXPECT_EQ(ResultRows().size(), 31u);
    const std::string kept = fs::is_directory(PathOf("rep-moved")) ? "rep-moved" : "rep";
    const std::vector<std::string> files = EntriesOf(kept);
    EXPECT_EQ(files.size(), row.written);
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf(kept + "/" + file));
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()) + ".pdf", file);
    }
  }
}

// Reports the batch refuses to write over: nothing at all is written.
TEST_F(BatchRun, ExistingReportsWithoutForceWriteNothing) {
  std::string text = kHeader;
  for (int i = 1; i <= 30; ++i) text += Sample(Numbered("s", i), "2.65,1.25");
  WriteSamples(text);
  fs::create_directories(PathOf("rep"));
  for (int i = 1; i <= 30; ++i) store_test::WriteBytes(PathOf("rep/" + Numbered("s", i) + ".pdf"), {'o'});
  BatchOptions options = Options();
  options.reports = PathOf("rep");
  options.makeReport = [](const batch::ReportContent&) {
    return batch::MadeReport{{'n'}, std::nullopt};
  };
  EXPECT_EQ(Run(options), batch::kBatchFailed);
  EXPECT_NE(Err().find("已有 30 份同名的报告：s1.pdf、s2.pdf、"), std::string::npos) << Err();
  EXPECT_NE(Err().find("s20.pdf、…；要替换它们，请加 --force。"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(PathOf("results.xls")));
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(store_test::ReadBytes(PathOf("rep/" + Numbered("s", i) + ".pdf")), std::vector<std::uint8_t>{'o'});
  }
}

TEST(ReportNames, SafeOnAnyFileSystem) {
  struct NameCase {
    const char* name;
    std::string sample;
    std::vector<std::string> before;  // samples named earlier in the batch
    std::string file;
  };
  const std::vector<NameCase> cases = {
      {"plain", "黄土-1", {}, "黄土-1.pdf"},
      {"separators and reserved characters", "a/b\\c:d*e?f\"g<h>i|j\tk", {}, "a_b_c_d_e_f_g_h_i_j_k.pdf"},
      {"control characters and bytes that are no UTF-8", "a\x1B[31m\xC2\x9B\xFFz", {}, "a_[31m__z.pdf"},
      {"no name", "", {}, "第7行.pdf"},
      {"only dots and blanks", " .. ", {}, "第7行.pdf"},
      {"trailing dots and blanks dropped", " 砂土. ", {}, "砂土.pdf"},
      {"a device name of Windows", "con.1", {}, "_con.1.pdf"},
      {"COM ports too", "Com3", {}, "_Com3.pdf"},
      {"not a device", "console", {}, "console.pdf"},
      {"a name taken, in any case", "A", {"a"}, "A-第7行.pdf"},
      {"a name and its line taken", "A", {"a", "A-第7行"}, "A-第7行-2.pdf"},
      {"no name, its line taken", "", {"第7行"}, "第7行-2.pdf"},
      {"cut to 100 code-page bytes, never inside a character", std::string(90, 'x') + "黄土黄土黄土黄土", {},
       std::string(90, 'x') + "黄土黄土黄.pdf"},
      {"cut shorter to make room for the line", std::string(90, 'x') + "黄土黄土黄土黄土",
       {std::string(90, 'x') + "黄土黄土黄"}, std::string(90, 'x') + "黄土-第7行.pdf"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    batch::ReportNames names;
    batch::SampleRow row;
    for (const std::string& earlier : c.before) {
      row.cells[batch::kSampleName] = earlier;
      names.Take(row);
    }
    row.line = 7;
    row.cells[batch::kSampleName] = c.sample;
    EXPECT_EQ(names.Take(row), c.file);
  }
}

// A profile's report is named for its profile, made safe by the samples'
// rules, and yields to every sample's report.
TEST(ReportNames, AProfilesReportNeverTakesASamplesName) {
  struct NameCase {
    const char* name;
    std::string profile;
    std::vector<std::string> samplesBefore;
    std::vector<std::string> profilesBefore;
    std::string file;
  };
  const std::vector<NameCase> cases = {
      {"plain", "P1", {}, {}, "剖面-P1.pdf"},
      {"separators and reserved characters", "坡/顶:1", {}, {}, "剖面-坡_顶_1.pdf"},
      {"a sample of the same name", "P1", {"剖面-P1"}, {}, "剖面-P1-2.pdf"},
      {"a sample of the same name in another case", "P1", {"剖面-p1"}, {}, "剖面-P1-2.pdf"},
      {"a sample named as the profile only", "P1", {"P1"}, {}, "剖面-P1.pdf"},
      {"profiles alike but for ASCII case", "p1", {}, {"P1"}, "剖面-p1-2.pdf"},
      {"cut to 100 code-page bytes with room for the count", std::string(120, 'x'), {}, {std::string(120, 'x') + "y"},
       "剖面-" + std::string(93, 'x') + "-2.pdf"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    batch::ReportNames names;
    batch::SampleRow row;
    row.line = 2;
    for (const std::string& sample : c.samplesBefore) {
      row.cells[batch::kSampleName] = sample;
      names.Take(row);
    }
    for (const std::string& profile : c.profilesBefore) names.TakeForProfile(profile);
    EXPECT_EQ(names.TakeForProfile(c.profile), c.file);
  }
}

// The texture classes and grading figures behind u, the same texts in CSV
// as in a workbook, where a figure that is a number is a number cell and
// "未定", "<0.001" and ">1.0" stay texts; the texture's hint follows the
// composition's in 提示; a refused row has none of them. Worked by hand
// from the classes: with 20% gravel the fine earth is 80%, physical clay
// 30/80, 中国制 砂粒 40/80 (the lower limit of 轻砂土), the curve's
// boundaries 10, 30, 50 and 60% finer at 0.001, 0.01, 0.1 and 0.25 mm.
TEST_F(BatchRun, TextureClassesAndGradingFiguresOfEachSample) {
  const std::string coarseAsSand = "美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。";
  struct TextureRow {
    const char* name;
    std::string line;
    std::array<const char*, 12> texts;  // in the columns' order; none for a refused row
    std::string hint;
  };
  const std::vector<TextureRow> rows = {
      {"gravel present: sand in the triangles, left out of the fine earth", Sample("A", "2.65,1.25", "20,10,10,10,10,10,10,10,10"),
       {"砂质壤土", "砂质黏壤土", "中壤土", "轻砂土", "37.5", "20.0", "0.001", "0.01", "0.1", "0.25", "250.00", "0.40"},
       coarseAsSand},
      {"twice 100 percent: taken relative to the total", Sample("B", "2.65,1.25", "0,10,20,40,40,40,20,20,10"),
       {"砂质壤土", "砂质壤土", "轻壤土", "轻砂土", "25.0", "0.0", "0.001732", "0.01495", "0.05946", "0.08409", "48.55",
        "1.54"},
       "九个径级的机械组成合计 200.0%，不是 100%。质地与粒径特征按九个径级占其合计 200% 的比例计算。"},
      {"all in the finest class: every d finer than the curve", Sample("C", "2.65,1.25", "0,0,0,0,0,0,0,0,100"),
       {"黏土", "重黏土", "重黏土", "极重黏土", "100.0", "0.0", "<0.001", "<0.001", "<0.001", "<0.001", "未定", "未定"},
       ""},
      {"no fine earth: every d coarser than the curve", Sample("D", "2.65,1.25", "100,0,0,0,0,0,0,0,0"),
       {"砂土", "砂土及壤质砂土", "未定", "未定", "未定", "100.0", ">1.0", ">1.0", ">1.0", ">1.0", "未定", "未定"},
       coarseAsSand},
      // Read as the window's field reads it: its first 14 characters.
      {"a class longer than a field", Sample("E", "2.65,1.25", "99999999999999900,0,0,0,0,0,0,0,100"),
       {"砂土", "砂土及壤质砂土", "重黏土", "极重黏土", "100.0", "100.0", ">1.0", ">1.0", ">1.0", ">1.0", "未定", "未定"},
       "九个径级的机械组成合计 100000000376932.0%，不是 100%。质地与粒径特征按九个径级占其合计 100000000000099% 的比例计算。" +
           coarseAsSand},
      {"refused for its densities", Sample("F", "1.25,2.65", "20,10,10,10,10,10,10,10,10"), {}, ""},
  };
  std::string text = kHeader;
  for (const TextureRow& row : rows) text += row.line;
  WriteSamples(text);
  EXPECT_EQ(Run(Options()), 1);
  EXPECT_EQ(Run(Options("results.csv")), 1);
  const std::vector<xls::Row> results = ResultRows();
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  const std::vector<std::vector<std::string>> csvRows = CsvFields(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(results.size(), rows.size() + 1);
  ASSERT_EQ(csvRows.size(), rows.size());

  const std::vector<std::string> headers = {"美国制质地", "国际制质地", "卡庆斯基制质地", "中国制质地",
                                            "物理性黏粒 (%)", "石砾 (%)", "d10 (mm)", "d30 (mm)",
                                            "d50 (mm)", "d60 (mm)", "Cu", "Cc"};
  // Behind the name, error, hint, twelve inputs, ten results of the chain
  // and u in two more units.
  const std::size_t first = 3 + 12 + 10 + 2;
  for (std::size_t c = 0; c < headers.size(); ++c) EXPECT_EQ(results[0][first + c], CellValue::Text(headers[c]));
  EXPECT_EQ(results[0][first - 1], CellValue::Text("u (m/s)"));
  EXPECT_EQ(results[0][first + headers.size()], CellValue::Text("λ空 (%)"));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    xls::Row row = results[i + 1];
    row.resize(results[0].size());
    const std::vector<std::string>& fields = csvRows[i];
    ASSERT_EQ(fields.size(), results[0].size());
    EXPECT_EQ(row[2], rows[i].hint.empty() ? CellValue{} : CellValue::Text(rows[i].hint));
    EXPECT_EQ(fields[2], rows[i].hint);
    for (std::size_t c = 0; c < headers.size(); ++c) {
      SCOPED_TRACE(headers[c]);
      const char* expected = rows[i].texts[c];
      if (expected == nullptr) {
        EXPECT_EQ(row[first + c], CellValue{});
        EXPECT_EQ(fields[first + c], "");
        continue;
      }
      const bool number = *expected >= '0' && *expected <= '9';
      EXPECT_EQ(row[first + c], number ? CellValue::Number(base::ParseNumber(expected)) : CellValue::Text(expected));
      EXPECT_EQ(fields[first + c], expected);
    }
  }
}

// 卡庆斯基制 classes by the soil type the batch is given, and by the default
// without one; the other systems do not change. Physical clay 40 is the
// lower limit of 重壤土 in podzolic soils, of 轻黏土 in solonetzic ones and
// within 中壤土 in the steppe scale.
TEST_F(BatchRun, TheSoilTypeChoosesTheKachinskyClass) {
  WriteSamples(std::string(kHeader) + Sample("A", "2.65,1.25", "0,10,10,10,10,20,10,20,10"));
  struct SoilCase {
    const char* name;
    std::optional<calc::KachinskySoilType> soilType;
    const char* kachinsky;
  };
  const SoilCase cases[] = {
      {"default", std::nullopt, "中壤土"},
      {"podzolic", calc::KachinskySoilType::Podzolic, "重壤土"},
      {"steppe and red-yellow", calc::KachinskySoilType::SteppeAndRedYellow, "中壤土"},
      {"solonetzic", calc::KachinskySoilType::Solonetzic, "轻黏土"},
  };
  const std::size_t usda = 3 + 12 + 10 + 2;
  for (const SoilCase& c : cases) {
    SCOPED_TRACE(c.name);
    BatchOptions options = Options("results.csv", true);
    if (c.soilType) options.soilType = *c.soilType;
    EXPECT_EQ(Run(options), 0);
    const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
    const std::vector<std::vector<std::string>> rows = CsvFields(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_GT(rows[0].size(), usda + 3);
    EXPECT_EQ(rows[0][usda + 2], c.kachinsky);
    EXPECT_EQ(rows[0][usda], "壤土");
    EXPECT_EQ(rows[0][usda + 3], "砂壤");
  }
}

TEST(BatchResultsPath, DefaultsBesideTheSamples) {
  EXPECT_EQ(batch::DefaultResultsPath("/lab/2026 春/profile.csv"), fs::path("/lab/2026 春/profile-结果.xls"));
  EXPECT_EQ(batch::DefaultResultsPath("samples.xls"), fs::path("samples-结果.xls"));
}

}  // namespace

// The layers that name one profile are taken together in depth order,
// whatever the order of the samples; each keeps its own row, and the gaps
// between neighbours are named in both their hints.
class BatchProfilesTest : public BatchRun {
 protected:
  void SetUp() override {
    BatchRun::SetUp();
    const std::string classes = std::string(",") + kGoodClasses + "\n";
    WriteSamples(std::string("样品,剖面,层次,上界深度,下界深度,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,"
                             "0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm\n") +
                 "Bw,P1,Bw,10,30,2.70,1.35" + classes + "A,P1,A,0,10,2.65,1.25" + classes +
                 "单独,,,0,10,2.65,1.25" + classes + "C,P1,C,35,60,2.50,1.25" + classes +
                 "x,P2,,,,2.65,1.25" + classes);
  }
};

TEST_F(BatchProfilesTest, FiguresOfEachProfileBesideTheRowsOfItsLayers) {
  ASSERT_EQ(Run(Options("results.csv")), 0) << Err();
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  const std::vector<std::vector<std::string>> rows = CsvFields(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::string> names = {"Bw", "A", "单独", "C", "x"};
  const std::vector<std::string> hints = {"剖面 P1：与 C 之间有 30–35 cm 未采样。", "", "",
                                          "剖面 P1：与 Bw 之间有 30–35 cm 未采样。", ""};
  const std::size_t u = 3 + 4 + 11 + 9;  // name, error, hint; four details; the inputs; K … u
  std::vector<double> us;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(names[r]);
    EXPECT_EQ(rows[r][0], names[r]) << "the samples' order is kept";
    EXPECT_EQ(rows[r][2], hints[r]);
    us.push_back(std::stod(rows[r][u]));
  }
  // K: 52.8302, 50.0000 and 50.0000 over 10, 20 and 25 cm; u in series;
  // of equally permeable layers the shallowest is named.
  const double series = 55 / (10 / us[1] + 20 / us[0] + 25 / us[3]);
  const std::vector<std::uint8_t> beside = store_test::ReadBytes(PathOf("results-剖面.csv"));
  EXPECT_EQ(std::string(beside.begin(), beside.end()),
            "\xEF\xBB\xBF剖面,层数,深度范围,K (%) 厚度加权平均,u (mm/min) 串联,最不透水层,说明\r\n"
            "P1,3,0–60 cm,50.5146," + base::FormatFixed(series, 4) + "," + (us[0] <= us[3] ? "Bw" : "C") +
                ",\r\n"
                "P2,1,,,,,缺少深度：第 1 层\r\n");
  EXPECT_NE(Err().find("2 个剖面的数据见“" + PathOf("results-剖面.csv") + "”。"), std::string::npos)
      << Err();
}

TEST_F(BatchProfilesTest, AWorkbookGetsASheetOfTheProfiles) {
  ASSERT_EQ(Run(Options("results.xls")), 0) << Err();
  const xls::Workbook book = xls::Workbook::Parse(store_test::ReadBytes(PathOf("results.xls")));
  EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"结果", "剖面"}));
  const std::vector<xls::Row> profiles = book.ReadSheet("剖面");
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[1][0], CellValue::Text("P1"));
  EXPECT_EQ(profiles[1][1], CellValue::Number(3));
  EXPECT_EQ(profiles[1][3], CellValue::Number(50.5146));
  EXPECT_EQ(profiles[2][6], CellValue::Text("缺少深度：第 1 层"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"results.xls", "samples.csv"})) << "no file beside a workbook";
}

TEST_F(BatchProfilesTest, TheProfilesFileBesideCsvIsReplacedOnlyWithForce) {
  store_test::WriteBytes(PathOf("results-剖面.csv"), {'o', 'l', 'd'});
  EXPECT_EQ(Run(Options("results.csv")), batch::kBatchFailed);
  EXPECT_NE(Err().find("剖面结果文件“" + PathOf("results-剖面.csv") + "”已经存在；要替换它，请加 --force。"),
            std::string::npos)
      << Err();
  EXPECT_FALSE(fs::exists(PathOf("results.csv")));
  EXPECT_EQ(Run(Options("results.csv", true)), 0) << Err();
  EXPECT_GT(fs::file_size(PathOf("results-剖面.csv")), 3u);
}

// With reports, one report of every profile beside its layers' own: the
// layers in the samples' order with the results their samples' reports
// show, the class by 美国制 and the profile's figures; placed by the same
// rules as the samples' reports and counted apart in the summary.
TEST_F(BatchProfilesTest, AReportOfEachProfileBesideTheLayersReports) {
  std::map<std::string, calc::SampleTexts> sampleTexts;
  std::vector<batch::ProfileReportContent> profiles;
  BatchOptions options = Options("results.csv");
  options.reports = PathOf("reports");
  options.makeReport = [&](const batch::ReportContent& content) {
    sampleTexts[content.details.name] = content.texts;
    return batch::MadeReport{{'s'}, std::nullopt};
  };
  options.makeProfileReport = [&](const batch::ProfileReportContent& content) {
    profiles.push_back(content);
    return batch::MadeReport{{content.fileName.begin(), content.fileName.end()}, std::nullopt};
  };
  ASSERT_EQ(Run(options), 0) << Err();
  EXPECT_EQ(EntriesOf("reports"), (std::vector<std::string>{"A.pdf", "Bw.pdf", "C.pdf", "x.pdf", "剖面-P1.pdf",
                                                            "剖面-P2.pdf", "单独.pdf"}))
      << "sorted by bytes";
  const std::vector<std::uint8_t> p2 = store_test::ReadBytes(PathOf("reports/剖面-P2.pdf"));
  EXPECT_EQ(std::string(p2.begin(), p2.end()), "剖面-P2.pdf") << "the profile's bytes at its own name";
  EXPECT_NE(Err().find("另写出 7 份报告，其中 2 份是剖面报告。"), std::string::npos) << Err();

  ASSERT_EQ(profiles.size(), 2u);
  const batch::ProfileReportContent& p1 = profiles[0];
  EXPECT_EQ(p1.name, "P1");
  EXPECT_EQ(p1.fileName, "剖面-P1.pdf");
  EXPECT_EQ(p1.figures.depthRange, "0–60 cm");
  const std::vector<std::string> horizons = {"Bw", "A", "C"};
  ASSERT_EQ(p1.layers.size(), horizons.size());
  for (std::size_t i = 0; i < horizons.size(); ++i) {
    SCOPED_TRACE(horizons[i]);
    const calc::ProfileReportLayer& layer = p1.layers[i];
    const calc::SampleTexts& texts = sampleTexts.at(horizons[i]);
    EXPECT_EQ(layer.layer.horizon, horizons[i]) << "the samples' order is kept";
    EXPECT_EQ(layer.porosityText, texts.porosity);
    EXPECT_EQ(layer.permeableShareText, texts.permeableShare);
    EXPECT_EQ(layer.permeabilityText, texts.permeability);
    ASSERT_TRUE(layer.permeableShare && layer.layer.porosity && layer.layer.permeability);
    EXPECT_EQ(layer.permeableShare, calc::ChartValue(texts.permeableShare));
    EXPECT_EQ(layer.textureClass, calc::SampleTextureOf(texts.classPercents).usda);
  }
  EXPECT_EQ(profiles[1].name, "P2");
  EXPECT_EQ(profiles[1].figures.why, "缺少深度：第 1 层");

  // Without force a profile's report is not replaced either, and nothing is written.
  fs::remove(PathOf("results.csv"));
  fs::remove(PathOf("results-剖面.csv"));
  for (const char* report : {"A.pdf", "Bw.pdf", "C.pdf", "x.pdf", "单独.pdf"}) {
    fs::remove(PathOf(std::string("reports/") + report));
  }
  EXPECT_EQ(Run(options), batch::kBatchFailed);
  EXPECT_NE(Err().find("里已有 2 份同名的报告：剖面-P1.pdf、剖面-P2.pdf；"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(PathOf("results.csv")));

  // A profile's report not written is told by its file alone: it stands for no line.
  options.force = true;
  options.makeProfileReport = [](const batch::ProfileReportContent& content) {
    return content.name == "P2" ? batch::MadeReport{{}, "磁盘已满"} : batch::MadeReport{{'n'}, std::nullopt};
  };
  EXPECT_EQ(Run(options), batch::kBatchFailed);
  EXPECT_NE(Err().find("另写出 6 份报告，其中 1 份是剖面报告。\n有 1 份报告没有写出：\n剖面-P2.pdf：磁盘已满"),
            std::string::npos)
      << Err();
}

// A layer whose sample was refused shows no results in its profile's
// report, and the figures say why.
TEST_F(BatchRun, AProfilesReportShowsARefusedLayerWithoutResults) {
  WriteSamples(std::string("样品,剖面,上界深度,下界深度,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,"
                           "0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm\n") +
               "a,P,0,10,2.65,1.25," + kGoodClasses + "\nb,P,10,20,1.25,2.65," + kGoodClasses + "\n");
  std::vector<batch::ProfileReportContent> profiles;
  BatchOptions options = Options("results.csv");
  options.reports = PathOf("reports");
  options.makeReport = [](const batch::ReportContent&) { return batch::MadeReport{{'s'}, std::nullopt}; };
  options.makeProfileReport = [&](const batch::ProfileReportContent& content) {
    profiles.push_back(content);
    return batch::MadeReport{{'p'}, std::nullopt};
  };
  EXPECT_EQ(Run(options), 1) << Err();
  EXPECT_EQ(EntriesOf("reports"), (std::vector<std::string>{"a.pdf", "剖面-P.pdf"}));
  ASSERT_EQ(profiles.size(), 1u);
  ASSERT_EQ(profiles[0].layers.size(), 2u);
  const calc::ProfileReportLayer& refused = profiles[0].layers[1];
  EXPECT_EQ(refused.layer.topDepth, "10");
  EXPECT_FALSE(refused.layer.porosity || refused.layer.permeability || refused.permeableShare);
  EXPECT_EQ(refused.porosityText + refused.permeableShareText + refused.permeabilityText + refused.textureClass, "");
  EXPECT_FALSE(profiles[0].layers[0].porosityText.empty());
  EXPECT_EQ(profiles[0].figures.why, "有未计算的层：10–20 cm");
}
