// Samples from newer workbooks: every kind of cell an independent writer
// (openpyxl) saves, in either date system; the same samples as CSV, .xls,
// .xlsx and .ods (the workbooks written by LibreOffice) giving the same
// results byte for byte, and so do the batch's own .xlsx results read back;
// a sheet chosen by name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "batch/batch_run.h"
#include "batch/sample_reading.h"
#include "tests/store/store_test_support.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;
using batch::BatchFailure;
using batch::SampleTable;

// Built by appending: GCC 12 warns falsely about "literal" + std::string.
std::string Quoted(const fs::path& path) {
  std::string text(1, '\'');
  return (text += path.string()) += '\'';
}

bool Installed(const std::string& program) { return RunCommand("command -v " + program + " >/dev/null").status == 0; }

bool HaveOpenpyxl() { return RunCommand("/usr/bin/python3 -c 'import openpyxl'").status == 0; }

class WorkbookSamples : public store_test::TempDirTest {
 protected:
  // openpyxl's workbook of every kind of cell, in the date system given.
  fs::path OpenpyxlWorkbook(const std::string& system) {
    const fs::path book = dir_ / (std::string("openpyxl-").append(system) + ".xlsx");
    std::string command = "/usr/bin/python3 " QUORVEL_BATCH_TESTS "/make_workbook_samples.py ";
    const CommandOutput made = RunCommand(((command += Quoted(book)) += " ") += system);
    EXPECT_EQ(made.status, 0) << made.text;
    return book;
  }

  // LibreOffice's conversion of a UTF-8 CSV file, with a profile of its own
  // so that tests may run side by side.
  fs::path Converted(const fs::path& csv, const std::string& format) {
    const fs::path out = dir_ / format;
    const CommandOutput made =
        RunCommand("soffice -env:UserInstallation=file://" + (dir_ / "profile").string() +
                   " --headless --infilter=CSV:44,34,76,1 --convert-to " + format + " --outdir " + Quoted(out) + " " +
                   Quoted(csv));
    EXPECT_EQ(made.status, 0) << made.text;
    return out / ((csv.stem().string() += ".") += format);
  }
};

const std::map<std::string, const batch::SampleRow*> RowsByName(const SampleTable& table) {
  std::map<std::string, const batch::SampleRow*> rows;
  for (const batch::SampleRow& row : table.rows) rows[std::string(row.cells[batch::kSampleName])] = &row;
  return rows;
}

TEST_F(WorkbookSamples, EveryKindOfCellOfAnIndependentWriterInEitherDateSystem) {
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  struct Expected {
    const char* sample;  // the writer's row, named for what its 备注 holds
    const char* remark;
    const char* samplingDate;
    const char* note;  // what the row's 提示 is to say; "" for nothing
  };
  const Expected expected[] = {
      {"a shared string", "层 一", "2026-03-05", ""},
      {"an inline string", "内联 文本", "2026-03-05", ""},
      {"a tenth", "0.1", "2026-03-05", ""},
      {"a ten-millionth", "0.0000001", "2026-03-05", ""},
      {"nine digits before the point", "123456789.123", "2026-03-05", ""},
      {"true", "TRUE", "2026-03-05", ""},
      {"false", "FALSE", "2026-03-05", ""},
      {"a formula with its value kept", "2", "2026-03-05", ""},
      {"a formula without its value", "", "2026-03-05", "单元格 N10 是没有保存计算结果的公式"},
      {"a date", "2026-03-05", "2026-03-05", ""},
      {"a date and time", "2026-03-05T14:30:15", "2026-03-05", ""},
      {"a time of day", "08:15:00", "2026-03-05", ""},
      {"a date in a Chinese format", "2026-03-05", "2026-03-05", ""},
      {"a number whose format quotes a date letter", "5", "2026-03-05", ""},
      {"a merged cell", "合并", "2026-03-05", ""},
      {"the row the merge spans", "合并", "2026-03-05", ""},
      {"an empty cell", "", "2026-03-05", ""},
      {"a sampling date with its time of day", "", "2026-03-05", ""},
  };
  for (const std::string system : {"1900", "1904"}) {
    SCOPED_TRACE(std::string("the ").append(system) + " date system");
    const SampleTable table = batch::ReadSamples(OpenpyxlWorkbook(system));
    const auto rows = RowsByName(table);
    ASSERT_EQ(rows.size(), std::size(expected));
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.sample);
      ASSERT_TRUE(rows.contains(e.sample));
      const batch::SampleRow& row = *rows.at(e.sample);
      EXPECT_EQ(row.cells[batch::kRemark], e.remark);
      EXPECT_EQ(row.cells[batch::kSamplingDate], e.samplingDate);
      EXPECT_EQ(row.cells[batch::kParticleDensity], "2.65");
      if (*e.note == '\0') {
        EXPECT_EQ(row.note, "");
      } else {
        EXPECT_NE(row.note.find(e.note), std::string::npos) << row.note;
      }
      EXPECT_EQ(row.problem, "");
    }
  }
}

// The note of a formula without its value reaches the results' 提示, also
// of a sample that is computed.
TEST_F(WorkbookSamples, AFormulaWithoutItsValueIsNamedInTheResultsHint) {
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  const SampleTable table = batch::ReadSamples(OpenpyxlWorkbook("1900"));
  const batch::SampleRow& row = *RowsByName(table).at("a formula without its value");
  const batch::SampleResult result = batch::ComputeSample(table, row, calc::kDefaultSoilType);
  EXPECT_EQ(result.error, "");
  EXPECT_NE(result.hint.find("N10"), std::string::npos) << result.hint;
}

TEST_F(WorkbookSamples, ASheetChosenByNameAndOneThatDoesNotExist) {
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  const fs::path book = OpenpyxlWorkbook("1900");
  // Compared as the spreadsheet programs compare names: ASCII letters in either case.
  for (const char* name : {"Sheet 二", "sheet 二", "SHEET 二"}) {
    SCOPED_TRACE(name);
    const SampleTable table = batch::ReadSamples(book, name);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].cells[batch::kSampleName], "on the second sheet");
  }
  struct Refusal {
    const char* name;
    fs::path file;
    const char* sheet;
    const char* says;
  };
  store_test::WriteBytes(dir_ / "samples.csv", {'a', '\n'});
  const Refusal refusals[] = {
      {"a sheet the workbook lacks", book, "第三页", "没有名为“第三页”的工作表；它有：样品、Sheet 二"},
      {"a sheet of a CSV file", dir_ / "samples.csv", "样品", "是 CSV 文本，没有工作表可选"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    try {
      batch::ReadSamples(r.file, r.sheet);
      ADD_FAILURE() << "read without a failure";
    } catch (const BatchFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(r.says), std::string::npos) << failure.what();
    }
  }
}

// The samples a lab keeps, through every format a spreadsheet program
// saves them in: the results are the same bytes as those of the CSV file.
TEST_F(WorkbookSamples, TheSameSamplesAsCsvXlsXlsxAndOdsGiveTheSameResults) {
  if (!Installed("soffice")) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
  const std::string csv =
      "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
      "0.01～0.003mm,0.003～0.001mm,<0.001mm,饱和持水量,上界深度,下界深度,采样日期,操作者,备注\n"
      "黄土-1,2.65,1.25,0,5,10,20,20,20,10,10,5,45,0,10,2026-03-05,李明,表层\n"
      "黄土-2,2.71,1.338,0.1,4.9,10.25,19.75,20,20,10,10,5,38.5,10,20.5,2025-11-30,王芳,\n"
      "红壤-3,2.6,1.1,3.3,6.7,8,12,15,25,15,10,5,,20,40,,,心土\n"
      "refused,1.2,1.5,0,5,10,20,20,20,10,10,5,45,0,10,2026-03-05,,容重大于土粒密度\n";
  const fs::path samples = dir_ / "samples.csv";
  store_test::WriteBytes(samples, {csv.begin(), csv.end()});
  const auto resultsOf = [&](const fs::path& file, const std::string& tag) {
    batch::BatchOptions options;
    options.samples = file;
    options.results = dir_ / (std::string("results-").append(tag) + ".csv");
    const batch::BatchSummary summary = batch::RunBatch(options);
    EXPECT_EQ(summary.computed, 3u) << tag;
    return store_test::ReadBytes(*options.results);
  };
  const std::vector<std::uint8_t> fromCsv = resultsOf(samples, "csv");
  ASSERT_FALSE(fromCsv.empty());
  for (const std::string format : {"xls", "xlsx", "ods"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(resultsOf(Converted(samples, format), format), fromCsv);
  }
}

// Results written as .xlsx (by libxlsxwriter, a writer of its own) hold the
// samples' columns under the same names with their units: read back as
// samples, they give the same results again.
TEST_F(WorkbookSamples, XlsxResultsReadBackAsSamplesGiveTheSameResults) {
  const std::string csv =
      "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
      "0.01～0.003mm,0.003～0.001mm,<0.001mm,上界深度,下界深度,采样日期,备注\n"
      "黄土-1,2.65,1.25,0,5,10,20,20,20,10,10,5,0,10,2026-03-05,表层\n"
      "黄土-2,2.71,1.338,0.1,4.9,10.25,19.75,20,20,10,10,5,10,20.5,2025-11-30,\n";
  const fs::path samples = dir_ / "samples.csv";
  store_test::WriteBytes(samples, {csv.begin(), csv.end()});
  const auto run = [&](const fs::path& from, const std::string& to) {
    batch::BatchOptions options;
    options.samples = from;
    options.results = dir_ / to;
    EXPECT_EQ(batch::RunBatch(options).computed, 2u) << to;
    return *options.results;
  };
  const fs::path xlsxResults = run(samples, "results.xlsx");
  EXPECT_EQ(store_test::ReadBytes(run(xlsxResults, "again.csv")), store_test::ReadBytes(run(samples, "results.csv")));
}

}  // namespace
