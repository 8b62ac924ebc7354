// A batch of samples.
#include "batch/batch_run.h"

#include <ostream>
#include <system_error>

#include "base/ascii.h"
#include "base/code_page.h"
#include "base/text.h"
#include "calc/field_text.h"
#include "store/workbook_statements.h"

namespace batch {
namespace {

namespace fs = std::filesystem;

// Progress is told after every this many samples.
constexpr std::size_t kProgressStep = 256;

// The window's own sentence for the densities it refuses.
constexpr char kDensityRefusal[] = "土壤密度必须大于土壤容重";

std::string Quoted(const fs::path& file) { return "“" + file.string() + "”"; }

void CheckResultsPath(const fs::path& samples, const fs::path& results, bool force) {
  const std::string name = results.filename().string();
  for (const char* workbook : {kExperimentWorkbook, kGridWorkbook}) {
    if (name == workbook) {
      throw BatchFailure("结果文件不能是计算窗口的记录工作簿" + Quoted(workbook) + "。");
    }
  }
  std::error_code error;
  if (fs::equivalent(samples, results, error)) {
    throw BatchFailure("结果文件" + Quoted(results) + "就是样品文件本身。");
  }
  if (!force && fs::exists(fs::symlink_status(results, error))) {
    throw BatchFailure("结果文件" + Quoted(results) + "已经存在；要替换它，请加 --force。");
  }
}

std::string ColumnName(std::size_t column) { return kColumnNames[column].chinese; }

// The columns the chain reads, and the saturated water when the row has it.
std::vector<std::string> InputProblems(const SampleRow& row) {
  std::vector<std::string> problems;
  if (!row.problem.empty()) problems.push_back(row.problem);
  for (std::size_t c = kParticleDensity; c <= kSaturatedWater; ++c) {
    const std::string& text = row.cells[c];
    if (text.empty()) {
      if (kColumnNames[c].required) problems.push_back("缺少" + ColumnName(c));
    } else if (!calc::PassesNumericCheck(text)) {
      problems.push_back(ColumnName(c) + "“" + text + "”不是数字");
    }
  }
  return problems;
}

calc::ChainInput ChainInputOf(const SampleTable& samples, const SampleRow& row) {
  calc::ChainInput input{row.cells[kParticleDensity], row.cells[kBulkDensity], {}, std::nullopt};
  for (std::size_t i = 0; i < input.classPercents.size(); ++i) {
    input.classPercents[i] = row.cells[kFirstClass + i];
  }
  if (samples.present[kSaturatedWater] && !row.cells[kSaturatedWater].empty()) {
    input.saturatedWater = row.cells[kSaturatedWater];
  }
  return input;
}

// Characters no file system takes in a name, or that Windows reserves.
bool Unsafe(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
         std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

// Names Windows reserves for devices, with any extension.
bool ReservedOnWindows(const std::string& name) {
  const std::string stem = name.substr(0, name.find('.'));
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (base::EqualsIgnoringAsciiCase(stem, device)) return true;
  }
  for (const char* device : {"COM", "LPT"}) {
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9' &&
        base::EqualsIgnoringAsciiCase(stem.substr(0, 3), device)) {
      return true;
    }
  }
  return false;
}

constexpr std::size_t kReportNameBytes = 100;

void CheckReportsDirectory(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (!fs::is_directory(directory)) {
    throw BatchFailure("无法建立报告目录" + Quoted(directory) + "：" +
                       (error ? error.message() : std::string("那里已有一个文件")) + "。");
  }
}

// The reports of the computed samples, after the results file is written.
std::size_t WriteReports(const BatchOptions& options, const SampleTable& samples,
                         const std::vector<SampleResult>& results) {
  std::vector<std::string> taken;
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i].error.empty()) continue;
    const SampleRow& row = samples.rows[i];
    taken.push_back(ReportFileName(row, taken));
    const calc::SampleTexts texts = calc::SampleTextsOf(ChainInputOf(samples, row), results[i].texts);
    if (auto failure = options.writeReport(row.cells[kSampleName], texts, *options.reports / taken.back())) {
      failures.push_back("第" + std::to_string(row.line) + "行：" + *failure);
    }
  }
  if (!failures.empty()) {
    std::string message = "有 " + std::to_string(failures.size()) + " 份报告没有写出：";
    for (const std::string& f : failures) message += "\n" + f;
    throw BatchFailure(message);
  }
  return taken.size();
}

std::string LineList(const std::vector<std::size_t>& lines) {
  std::vector<std::string> texts;
  for (std::size_t line : lines) texts.push_back(std::to_string(line));
  return base::Joined(texts, "、");
}

}  // namespace

fs::path DefaultResultsPath(const fs::path& samples) {
  fs::path results = samples;
  results.replace_filename(samples.stem().string() + "-结果.xls");
  return results;
}

std::string ReportFileName(const SampleRow& row, const std::vector<std::string>& taken) {
  std::string name = row.cells[kSampleName];
  for (char& c : name) {
    if (Unsafe(c)) c = '_';
  }
  name = base::CutToBytes(name, kReportNameBytes);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  const std::string line = "第" + std::to_string(row.line) + "行";
  if (name.empty()) name = line;
  if (ReservedOnWindows(name)) name.insert(name.begin(), '_');
  const auto isTaken = [&taken](const std::string& candidate) {
    for (const std::string& t : taken) {
      if (base::EqualsIgnoringAsciiCase(t, candidate)) return true;
    }
    return false;
  };
  if (isTaken(name + ".pdf")) name += "-" + line;
  return name + ".pdf";
}

SampleResult ComputeSample(const SampleTable& samples, const SampleRow& row) {
  SampleResult result;
  if (const auto problems = InputProblems(row); !problems.empty()) {
    result.error = base::Joined(problems, "；");
    return result;
  }
  result.texts = calc::RunChain(ChainInputOf(samples, row));
  if (result.texts.refused) {
    result.error = kDensityRefusal;
  } else if (const auto bad = NonFiniteResults(result.texts); !bad.empty()) {
    std::vector<std::string> problems;
    for (const auto& [header, text] : bad) problems.push_back(header + "算得“" + text + "”，不是有限的数");
    result.error = base::Joined(problems, "；");
  }
  return result;
}

BatchSummary RunBatch(const BatchOptions& options, const Progress& progress) {
  BatchSummary summary;
  summary.results = options.results.value_or(DefaultResultsPath(options.samples));
  CheckResultsPath(options.samples, summary.results, options.force);
  const bool reports = options.reports && options.writeReport;
  if (reports) CheckReportsDirectory(*options.reports);
  const SampleTable samples = ReadSamples(options.samples);
  summary.ignoredHeaders = samples.ignoredHeaders;
  const std::size_t total = samples.rows.size();
  if (total > kMaxWorkbookSamples && !IsCsvPath(summary.results)) {
    throw BatchFailure("样品有 " + std::to_string(total) + " 个，Excel 97-2003 工作表最多容纳 " +
                       std::to_string(kMaxWorkbookSamples) + " 个；请用 -o 给出 .csv 结果文件。");
  }

  const auto goOn = [&](std::size_t done) { return !progress || progress(done, total); };
  std::vector<SampleResult> results;
  results.reserve(total);
  for (const SampleRow& row : samples.rows) {
    if (results.size() % kProgressStep == 0 && !goOn(results.size())) {
      summary.cancelled = true;
      return summary;
    }
    results.push_back(ComputeSample(samples, row));
    if (results.back().error.empty()) {
      ++summary.computed;
    } else {
      summary.refusedLines.push_back(row.line);
    }
  }
  if (!goOn(total)) {
    summary.cancelled = true;
    return summary;
  }
  WriteResults(summary.results, samples, results);
  if (reports) {
    try {
      summary.reports = WriteReports(options, samples, results);
    } catch (const BatchFailure& failure) {
      throw BatchFailure(SummaryText(summary) + "\n" + failure.Message());
    }
  }
  return summary;
}

std::string SummaryText(const BatchSummary& summary) {
  if (summary.cancelled) return "批量计算已取消，没有写出结果文件。";
  std::string text = "已计算 " + std::to_string(summary.computed) + " 个样品";
  if (!summary.refusedLines.empty()) {
    text += "，拒绝 " + std::to_string(summary.refusedLines.size()) + " 个（样品文件第 " +
            LineList(summary.refusedLines) + " 行，原因见“错误”列）";
  }
  text += "。结果已写入" + Quoted(summary.results) + "。";
  if (summary.reports > 0) text += "另写出 " + std::to_string(summary.reports) + " 份报告。";
  if (!summary.ignoredHeaders.empty()) {
    text += "\n未识别而略过的列：" + base::Joined(summary.ignoredHeaders, "、") + "。";
  }
  return text;
}

int ExitStatus(const BatchSummary& summary) { return summary.refusedLines.empty() ? 0 : 1; }

int RunBatchCommand(const BatchOptions& options, std::ostream& err) {
  try {
    const BatchSummary summary = RunBatch(options);
    err << SummaryText(summary) << '\n';
    return ExitStatus(summary);
  } catch (const BatchFailure& failure) {
    err << "批量计算失败：" << failure.what() << '\n';
    return kBatchFailed;
  }
}

}  // namespace batch
