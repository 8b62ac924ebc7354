// A batch of samples.
#include "batch/batch_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "base/ascii.h"
#include "base/code_page.h"
#include "base/exception.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "batch/side_by_side.h"
#include "calc/field_text.h"
#include "calc/grading.h"
#include "store/file_access.h"
#include "store/workbook_statements.h"

namespace batch {
namespace {

namespace fs = std::filesystem;

// Progress is told after every this many samples.
constexpr std::size_t kProgressStep = 256;

// Refused lines the summary names before it counts the rest.
constexpr std::size_t kSummaryLines = 10;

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
  if (IsSidecarName(name)) {
    throw BatchFailure("结果文件不能叫" + Quoted(base::ShownText(name)) +
                       "：这是本程序自己的锁文件或临时文件的名字。");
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

calc::SampleDetails TypedDetails(const SampleRow& row) {
  calc::SampleDetails typed;
  typed.name = row.cells[kSampleName];
  for (std::size_t c = kFirstDetail; c <= kLastDetail; ++c) typed.*kDetailTexts[c - kFirstDetail] = row.cells[c];
  return typed;
}

// A detail that is no depth or no date, as a message shows it, escaped and
// cut short; it stays no depth or no date, so that the fault named is the
// same one.
std::string ShownIfWrong(const std::string& text, bool right) {
  return right ? text : base::ShownText(base::WithoutBlanks(text));
}

// The details' fault with the texts it names as messages show them.
std::string ShownDetailFault(const calc::SampleDetails& typed, const calc::CheckedDetails& checked) {
  calc::SampleDetails shown = typed;
  shown.topDepth = ShownIfWrong(typed.topDepth, typed.topDepth.empty() || calc::ParseDepth(typed.topDepth));
  shown.bottomDepth =
      ShownIfWrong(typed.bottomDepth, typed.bottomDepth.empty() || calc::ParseDepth(typed.bottomDepth));
  shown.samplingDate =
      ShownIfWrong(typed.samplingDate, typed.samplingDate.empty() || calc::ParseSamplingDate(typed.samplingDate));
  const calc::CheckedDetails again = calc::CheckSampleDetails(shown);
  return again.field == checked.field ? again.fault : base::ShownText(checked.fault);
}

// The row's details as they are kept, or their fault among the problems.
std::optional<calc::SampleDetails> CheckedDetailsOf(const SampleRow& row, std::vector<std::string>& problems) {
  const calc::SampleDetails typed = TypedDetails(row);
  calc::CheckedDetails checked = calc::CheckSampleDetails(typed);
  if (!checked.details) problems.push_back(ShownDetailFault(typed, checked));
  return std::move(checked.details);
}

// Every cell must fit a results cell; the columns the chain reads must be
// finite numbers, and the saturated water too when the row has it. Each
// number read is kept in `numbers` (NaN where none was).
std::vector<std::string> InputProblems(const SampleRow& row, std::array<double, kColumnCount>& numbers) {
  numbers.fill(std::numeric_limits<double>::quiet_NaN());
  std::vector<std::string> problems;
  if (!row.problem.empty()) problems.push_back(row.problem);
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    const std::string_view text = row.cells[c];
    if (!FitsACell(text)) {
      problems.push_back(ColumnName(c) + "超过 " + std::to_string(kMaxCellCharacters) +
                         " 个字符，结果的单元格容纳不下");
    } else if (c == kSampleName || IsDetail(c)) {
      continue;
    } else if (text.empty()) {
      if (kColumnNames[c].required) problems.push_back("缺少" + ColumnName(c));
    } else if (!calc::PassesNumericCheck(text)) {
      problems.push_back(ColumnName(c) + "“" + base::ShownText(text) + "”不是数字");
    } else if (numbers[c] = base::ParseNumber(text); !std::isfinite(numbers[c])) {
      problems.push_back(ColumnName(c) + "“" + base::ShownText(text) + "”不是有限的数");
    }
  }
  return problems;
}

// Each standard uncertainty a sample may give: its column, the input it
// qualifies and that input's unit as the summary names them, where the
// Monte Carlo takes it, and the built-in default an empty cell takes (never
// one the window remembers, so that a batch gives the same results on
// every machine).
struct UncertaintyInputColumn {
  std::size_t column;
  const char* input;
  const char* unit;
  double calc::UncertaintyInput::*field;
  double fallback;
};
constexpr UncertaintyInputColumn kUncertaintyInputs[] = {
    {kParticleDensityUncertainty, "土粒密度", " g/cm³", &calc::UncertaintyInput::particleDensityUncertainty,
     calc::kDefaultParticleDensityUncertainty},
    {kBulkDensityUncertainty, "土壤容重", " g/cm³", &calc::UncertaintyInput::bulkDensityUncertainty,
     calc::kDefaultBulkDensityUncertainty},
    {kCompositionUncertainty, "机械组成", " 个百分点", &calc::UncertaintyInput::classUncertainty,
     calc::kDefaultClassUncertainty},
};

// Trials held at once by the samples' runs side by side: each run keeps
// every trial's outcome until it sums them up, some 150 bytes a trial.
constexpr std::size_t kTrialsAtOnce = 2'000'000;

// Each text made once, where the input keeps it.
calc::ChainInput ChainInputOf(const SampleTable& samples, const SampleRow& row) {
  const auto text = [&](std::size_t column) { return std::string(row.cells[column]); };
  const auto classes = [&]<std::size_t... kClass>(std::index_sequence<kClass...>) {
    return calc::ClassTexts{text(kFirstClass + kClass)...};
  };
  const bool water = samples.present[kSaturatedWater] && !row.cells[kSaturatedWater].empty();
  return {text(kParticleDensity), text(kBulkDensity), classes(std::make_index_sequence<kLastClass - kFirstClass + 1>()),
          water ? std::optional<std::string>(text(kSaturatedWater)) : std::nullopt};
}

// The inputs' numbers as the chain takes them: those read already, the
// others (empty texts) read now.
calc::ChainInputNumbers ChainNumbersOf(const calc::ChainInput& input, const std::array<double, kColumnCount>& read) {
  const auto number = [&](std::size_t column, const std::string& text) {
    return std::isnan(read[column]) ? base::ParseNumber(text) : read[column];
  };
  calc::ChainInputNumbers numbers;
  numbers.particleDensity = number(kParticleDensity, input.particleDensity);
  numbers.bulkDensity = number(kBulkDensity, input.bulkDensity);
  for (std::size_t i = 0; i < numbers.classPercents.size(); ++i) {
    numbers.classPercents[i] = number(kFirstClass + i, input.classPercents[i]);
  }
  if (input.saturatedWater) numbers.saturatedWater = number(kSaturatedWater, *input.saturatedWater);
  return numbers;
}

// The class percentages as the window's fields read them, fine to coarse:
// a text that fits a field is read whole, and so is the number read
// already; only a longer one is read again, as the field cuts it.
calc::ClassPercents FieldPercents(const calc::ChainInput& input, const calc::ChainInputNumbers& numbers) {
  calc::ClassPercents percents{};
  for (std::size_t i = 0; i < input.classPercents.size(); ++i) {
    if (input.classPercents[i].size() > calc::kFieldBytes) return calc::ClassPercentsOf(input.classPercents);
    percents[percents.size() - 1 - i] = numbers.classPercents[i];
  }
  return percents;
}

// Characters no file system takes in a name, that Windows reserves, or that
// a terminal may act on when the name is shown.
bool Unsafe(char32_t c) {
  return base::IsControlCharacter(c) ||
         (c < 0x80 && std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos);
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

// Code-page bytes of a report's name before ".pdf", its suffix included.
constexpr std::size_t kReportNameBytes = 100;
constexpr char kReportExtension[] = ".pdf";

// A sample's name with every unsafe character and every byte that is no
// UTF-8 made '_', without leading blanks.
std::string SafeName(std::string_view name) {
  std::string safe;
  for (std::size_t i = 0; i < name.size();) {
    const base::Utf8Character c = base::DecodeUtf8(name, i);
    if (c.length == 0 || Unsafe(c.codePoint)) {
      safe += '_';
    } else {
      safe.append(name.substr(i, c.length));
    }
    i += c.length == 0 ? 1 : c.length;
  }
  safe.erase(0, safe.find_first_not_of(' '));
  return safe;
}

// The safe name cut so that the suffix fits, without the trailing dots and
// blanks that Windows drops.
std::string Fitted(const std::string& safe, const std::string& suffix) {
  std::string name = base::CutToBytes(safe, kReportNameBytes - base::Cp936Length(suffix));
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

// A report's file name for a suffix: the line's name stands for a sample
// without one, and a device name of Windows is kept off by a leading '_'.
std::string Candidate(const std::string& safe, const std::string& line, const std::string& suffix) {
  std::string name = Fitted(safe, suffix);
  if (name.empty()) name = line;
  if (ReservedOnWindows(name)) name = Fitted("_" + safe, suffix);
  return name + suffix + kReportExtension;
}

// The suffixes a report's name takes in turn until it is free: none, the
// line's, then a count.
std::string NameSuffix(std::size_t attempt, const std::string& lineSuffix) {
  if (attempt == 0) return "";
  if (lineSuffix.empty()) return "-" + std::to_string(attempt + 1);
  if (attempt == 1) return lineSuffix;
  return lineSuffix + "-" + std::to_string(attempt);
}

// A computed sample's report and its file name in the reports directory.
struct PlannedReport {
  std::size_t index;  // of the sample
  std::string file;
};

// A profile's report and its file name.
struct PlannedProfileReport {
  std::size_t profile;  // among the batch's profiles
  std::string file;
};

// Every report of the batch: the computed samples' first, so that their
// names are those they have without profiles, then each profile's.
struct PlannedReports {
  std::vector<PlannedReport> samples;
  std::vector<PlannedProfileReport> profiles;
};

PlannedReports PlanReports(const SampleTable& samples, const std::vector<SampleResult>& results,
                           const std::vector<ProfileRow>& profiles, bool ofProfiles) {
  PlannedReports planned;
  ReportNames names;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i].error.empty()) planned.samples.push_back({i, names.Take(samples.rows[i])});
  }
  if (!ofProfiles) return planned;
  for (std::size_t p = 0; p < profiles.size(); ++p) {
    planned.profiles.push_back({p, names.TakeForProfile(profiles[p].name)});
  }
  return planned;
}

// Anything at that name, a link too, without following it.
bool Occupied(const fs::path& file) {
  struct stat status {};
  return ::lstat(file.c_str(), &status) == 0;
}

// A reports directory that cannot be one is refused before anything is
// written; a missing one is made only once the results are written.
void CheckReportsDirectory(const fs::path& directory) {
  std::error_code error;
  const fs::file_status status = fs::status(directory, error);
  if (fs::is_directory(status)) return;
  if (fs::exists(status)) {
    throw BatchFailure("无法建立报告目录" + Quoted(directory) + "：那里已有一个文件。");
  }
  if (error && error != std::errc::no_such_file_or_directory) {
    throw BatchFailure("无法建立报告目录" + Quoted(directory) + "：" + SystemErrorText(error.value()) + "。");
  }
}

// Without force no report replaces a file: the batch is refused before
// anything is written.
void CheckNoReportExists(const fs::path& directory, const PlannedReports& planned) {
  std::vector<std::string> existing;
  const auto check = [&](const std::string& file) {
    if (Occupied(directory / file)) existing.push_back(base::ShownText(file));
  };
  for (const PlannedReport& report : planned.samples) check(report.file);
  for (const PlannedProfileReport& report : planned.profiles) check(report.file);
  if (existing.empty()) return;
  throw BatchFailure("报告目录" + Quoted(directory) + "里已有 " + std::to_string(existing.size()) +
                     " 份同名的报告：" + base::JoinedAtMost(existing, "、", base::kListedValues) +
                     "；要替换它们，请加 --force。");
}

std::optional<std::string> MakeReportsDirectory(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (fs::is_directory(directory)) return std::nullopt;
  return "无法建立报告目录" + Quoted(directory) + "：" +
         (error ? SystemErrorText(error.value()) : std::string("那里已有一个文件")) + "。";
}

// Places a report's bytes at its name by renaming a whole new file there,
// which replaces a name and never writes through a link. With force, a name
// held by anything but a regular file is neither followed nor replaced;
// without it, nothing that holds the name by the rename is replaced.
std::optional<std::string> PlaceReport(const fs::path& file, std::span<const std::uint8_t> bytes, bool force) {
  const std::string described = "报告" + Quoted(file);
  try {
    if (!force) {
      CreateFileAtomically(file, bytes, described);
      return std::nullopt;
    }
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      return Quoted(file) + "是" + FileKindText(status.st_mode) + "，不是普通文件；报告既不经它写出，也不替换它。";
    }
    ReplaceFileAtomically(file, bytes, described);
  } catch (const CDBException& failure) {
    return failure.Message();
  }
  return std::nullopt;
}

// One report made and placed; what failed, if anything.
std::optional<std::string> WriteReport(const BatchOptions& options, const SampleTable& samples,
                                       const std::vector<SampleResult>& results, const PlannedReport& report) {
  const SampleRow& row = samples.rows[report.index];
  const SampleResult& result = results[report.index];
  ReportContent content;
  content.details = *result.details;  // a computed sample's details are right
  content.texts = calc::SampleTextsOf(ChainInputOf(samples, row), result.chain.texts);
  content.poreWater = result.chain.texts.poreWater;
  content.soilType = options.soilType;
  content.fileName = report.file;
  content.uncertainty = result.uncertainty;
  const MadeReport made = options.makeReport(content);
  return made.failure ? made.failure : PlaceReport(*options.reports / report.file, made.bytes, options.force);
}

// A layer as its profile's report shows it, with its sample's results
// when the sample was computed.
calc::ProfileReportLayer ReportLayerOf(const calc::ProfileLayer& layer, const SampleResult& result) {
  calc::ProfileReportLayer shown{layer, std::nullopt, "", "", "", ""};
  if (!result.error.empty()) return shown;
  const calc::ChainTexts& texts = result.chain.texts;
  shown.permeableShare = result.chain.numbers.permeableShare;
  shown.porosityText = texts.porosity;
  shown.permeableShareText = texts.permeableShare;
  shown.permeabilityText = texts.permeability;
  shown.textureClass = result.texture.usda;
  return shown;
}

std::optional<std::string> WriteProfileReport(const BatchOptions& options, const std::vector<SampleResult>& results,
                                              const ProfileRow& profile, const std::string& file) {
  ProfileReportContent content;
  content.name = profile.name;
  for (std::size_t i = 0; i < profile.layers.size(); ++i) {
    content.layers.push_back(ReportLayerOf(profile.layers[i], results[profile.samples[i]]));
  }
  content.figures = profile.figures;
  content.fileName = file;
  const MadeReport made = options.makeProfileReport(content);
  return made.failure ? made.failure : PlaceReport(*options.reports / file, made.bytes, options.force);
}

// The reports of the computed samples, then the profiles', after the
// results file is written, drawn side by side as the options allow and
// told in that order.
void WriteReports(const BatchOptions& options, const SampleTable& samples,
                  const std::vector<SampleResult>& results, const std::vector<ProfileRow>& profiles,
                  const PlannedReports& planned, BatchSummary& summary) {
  const std::size_t count = planned.samples.size() + planned.profiles.size();
  const std::optional<std::string> noDirectory = MakeReportsDirectory(*options.reports);
  std::vector<std::optional<std::string>> failures(count, noDirectory);
  if (!noDirectory) {
    failures = RunSideBySide(count, options.reportProcesses, [&](std::size_t i) {
      if (i < planned.samples.size()) return WriteReport(options, samples, results, planned.samples[i]);
      const PlannedProfileReport& report = planned.profiles[i - planned.samples.size()];
      return WriteProfileReport(options, results, profiles[report.profile], report.file);
    });
  }
  for (std::size_t i = 0; i < count; ++i) {
    const bool ofSample = i < planned.samples.size();
    if (failures[i]) {
      summary.unwrittenReports.push_back(
          ofSample ? UnwrittenReport{samples.rows[planned.samples[i].index].line, planned.samples[i].file, *failures[i]}
                   : UnwrittenReport{0, planned.profiles[i - planned.samples.size()].file, *failures[i]});
    } else {
      ++summary.reports;
      summary.profileReports += !ofSample;
    }
  }
}

// The refused lines as the summary names them: the first few, the rest
// counted and left to the results' 错误 column, so that the summary's box
// in the window stays small however many rows were refused.
std::string RefusedLinesText(const std::vector<std::size_t>& lines) {
  std::vector<std::string> first;
  for (std::size_t i = 0; i < lines.size() && i < kSummaryLines; ++i) first.push_back(std::to_string(lines[i]));
  const std::string named = "样品文件第 " + base::Joined(first, "、") + " 行";
  if (lines.size() <= kSummaryLines) return named + "，原因见“错误”列";
  return named + "……另有 " + std::to_string(lines.size() - kSummaryLines) + " 行，见结果的“错误”列";
}

std::string UnwrittenList(const std::vector<UnwrittenReport>& unwritten) {
  std::vector<std::string> texts;
  for (const UnwrittenReport& report : unwritten) {
    const std::string file = base::ShownText(report.file);
    // A profile's report stands for no line of the samples.
    const std::string named = report.line == 0 ? file : "第" + std::to_string(report.line) + "行（" + file + "）";
    texts.push_back(named + "：" + report.why);
  }
  return base::JoinedAtMost(texts, "\n", base::kListedValues);
}

// A sample whose inputs are right, through the chain and the texture. The
// chain's run and the texture are made where the result keeps them, and the
// result where the caller keeps it, so that no text is moved. The texture
// takes the inputs alone; it means nothing when the chain refuses the
// densities, as none of the results does.
SampleResult ChainedSample(const SampleTable& samples, const SampleRow& row, calc::KachinskySoilType soilType,
                           std::optional<calc::SampleDetails>&& details,
                           const std::array<double, kColumnCount>& inputNumbers) {
  const calc::ChainInput input = ChainInputOf(samples, row);
  const calc::ChainInputNumbers numbers = ChainNumbersOf(input, inputNumbers);
  SampleResult result{calc::RunChain(input, numbers),
                      {},
                      {},
                      calc::TextureReadingOf(FieldPercents(input, numbers), soilType),
                      std::move(details),
                      inputNumbers,
                      {}};
  if (result.chain.texts.refused) {
    result.error = kDensityRefusal;
    return result;
  }
  // As the window does: the composition is computed, and pointed out; the
  // texture's own hint follows, as Chinese sentences run on.
  result.hint = calc::CompositionHint(result.chain.composition);
  calc::AppendTextureHint(result.hint, result.texture.hint);
  if (const auto bad = NonFiniteResults(result.chain.texts, result.chain.numbers); !bad.empty()) {
    std::vector<std::string> notFinite;
    for (const auto& [header, text] : bad) notFinite.push_back(header + "算得“" + text + "”，不是有限的数");
    result.error = base::Joined(notFinite, "；");
  }
  return result;
}

// The uncertainty columns the samples have, by their Chinese names.
std::vector<std::string> UncertaintyColumnsIn(const SampleTable& samples) {
  std::vector<std::string> names;
  for (const UncertaintyInputColumn& given : kUncertaintyInputs) {
    if (samples.present[given.column]) names.push_back(ColumnName(given.column));
  }
  return names;
}

// A batch without the uncertainty reads its columns as though the samples
// had none: neither checked nor kept beside the results.
void SetAsideUncertaintyColumns(SampleTable& samples) {
  for (const UncertaintyInputColumn& given : kUncertaintyInputs) {
    if (!samples.present[given.column]) continue;
    samples.present[given.column] = false;
    for (SampleRow& row : samples.rows) row.cells[given.column] = "";
  }
}

// One computed sample's Monte Carlo, on `threads` threads; a run that fails
// tells why in the sample's hint, after the hints it has. The draws of u
// are dropped, so that a batch never holds them for every sample.
void AddUncertainty(const BatchUncertainty& asked, const SampleTable& samples, const SampleRow& row,
                    unsigned threads, SampleResult& result) {
  calc::UncertaintyInput input;
  input.measured = ChainInputOf(samples, row);
  for (const UncertaintyInputColumn& given : kUncertaintyInputs) {
    const double typed = result.inputNumbers[given.column];
    input.*given.field = std::isnan(typed) ? given.fallback : typed;
  }
  input.trials = asked.trials;
  input.seed = asked.seed;
  input.threads = threads;
  calc::UncertaintyOutcome outcome = calc::RunUncertainty(input);
  if (!outcome.results) {
    result.hint += outcome.error;
    return;
  }
  outcome.results->permeabilityDraws = {};
  result.uncertainty = std::move(outcome.results);
}

// How the threads are shared: most samples side by side, one thread each,
// as many as keep the trials held at once within kTrialsAtOnce; the
// threads left over go to each sample's own trials.
struct ThreadSharing {
  unsigned samples;
  unsigned threadsPerSample;
};
ThreadSharing ShareThreads(unsigned threads, std::size_t trials) {
  const std::size_t fitting = std::max<std::size_t>(1, kTrialsAtOnce / std::max<std::size_t>(1, trials));
  const auto samples = static_cast<unsigned>(std::min<std::size_t>(std::max(1u, threads), fitting));
  return {samples, std::max(1u, threads / samples)};
}

// The uncertainty of every computed sample among `results`, the results of
// the rows from `first` on, run side by side; each sample's outcome stays
// in its own result, so that the results are the same whatever the threads.
void AddUncertainties(const BatchOptions& options, const SampleTable& samples, std::size_t first,
                      std::vector<SampleResult>& results) {
  const ThreadSharing sharing = ShareThreads(options.threads, options.uncertainty->trials);
  std::atomic<std::size_t> next{0};
  const auto work = [&]() {
    for (std::size_t i = next++; i < results.size(); i = next++) {
      if (results[i].error.empty()) {
        AddUncertainty(*options.uncertainty, samples, samples.rows[first + i], sharing.threadsPerSample, results[i]);
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < sharing.samples; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
}


// M, the seed and the uncertainties drawn around, in a line of the summary.
std::string UncertaintyText(const BatchSummary& summary) {
  const BatchUncertainty& asked = *summary.uncertainty;
  std::vector<std::string> defaults;
  for (const UncertaintyInputColumn& given : kUncertaintyInputs) {
    defaults.push_back(std::string(given.input) + " " + base::ShortestText(given.fallback) + given.unit);
  }
  std::string text = "\n不确定度按蒙特卡罗法计算：每个样品抽样 " + std::to_string(asked.trials) + " 次，种子 " +
                     std::to_string(asked.seed) + "；标准不确定度";
  if (summary.uncertaintyColumns.empty()) {
    text += "都取内置默认值（" + base::Joined(defaults, "，") + "）。";
  } else {
    text += "取样品文件的" + base::Joined(summary.uncertaintyColumns, "、") + "列所给的值，空单元格取内置默认值（" +
            base::Joined(defaults, "，") + "）。";
  }
  if (summary.uncertaintyFailures > 0) {
    text += "有 " + std::to_string(summary.uncertaintyFailures) + " 个样品无法计算不确定度，原因见“提示”列。";
  }
  return text;
}

}  // namespace

fs::path DefaultResultsPath(const fs::path& samples) {
  fs::path results = samples;
  results.replace_filename(samples.stem().string() + "-结果.xls");
  return results;
}

std::string ReportNames::Take(const SampleRow& row) {
  const std::string line = "第" + std::to_string(row.line) + "行";
  const std::string safe = SafeName(row.cells[kSampleName]);
  // A sample without a name has its line in its name already.
  const std::string lineSuffix = Fitted(safe, "").empty() ? "" : "-" + line;
  for (std::size_t attempt = 0;; ++attempt) {
    const std::string name = Candidate(safe, line, NameSuffix(attempt, lineSuffix));
    if (m_taken.insert(base::FoldAsciiCase(name)).second) return name;
  }
}

std::string ReportNames::TakeForProfile(const std::string& profile) {
  const std::string safe = SafeName("剖面-" + profile);
  for (std::size_t attempt = 0;; ++attempt) {
    const std::string name = Candidate(safe, "剖面", NameSuffix(attempt, ""));
    if (m_taken.insert(base::FoldAsciiCase(name)).second) return name;
  }
}

SampleResult ComputeSample(const SampleTable& samples, const SampleRow& row, calc::KachinskySoilType soilType) {
  std::array<double, kColumnCount> inputNumbers{};
  std::vector<std::string> problems = InputProblems(row, inputNumbers);
  std::optional<calc::SampleDetails> details = CheckedDetailsOf(row, problems);
  SampleResult result = problems.empty()
                            ? ChainedSample(samples, row, soilType, std::move(details), inputNumbers)
                            : SampleResult{{}, base::Joined(problems, "；"), {}, {}, std::move(details), inputNumbers, {}};
  // What reading the row met, such as a formula without its value, whether
  // or not the sample was computed.
  result.hint += row.note;
  return result;
}

BatchSummary RunBatch(const BatchOptions& options, const Progress& progress) {
  BatchSummary summary;
  summary.results = options.results.value_or(DefaultResultsPath(options.samples));
  CheckResultsPath(options.samples, summary.results, options.force);
  const bool reports = options.reports && options.makeReport;
  if (reports) CheckReportsDirectory(*options.reports);
  SampleTable samples = ReadSamples(options.samples, options.sheet);
  summary.ignoredHeaders = samples.ignoredHeaders;
  summary.uncertainty = options.uncertainty;
  summary.uncertaintyColumns = UncertaintyColumnsIn(samples);
  if (!options.uncertainty) SetAsideUncertaintyColumns(samples);
  const std::size_t total = samples.rows.size();
  if (const std::optional<std::size_t> most = MostSamplesIn(summary.results); most && total > *most) {
    const bool xlsx = IsXlsxPath(summary.results);
    throw BatchFailure("样品有 " + std::to_string(total) + " 个，" +
                       (xlsx ? "Excel 2007 及以后的" : "Excel 97-2003 ") + "工作表最多容纳 " + std::to_string(*most) +
                       " 个；请用 -o 给出 " + (xlsx ? ".csv" : ".xlsx 或 .csv") + " 结果文件。");
  }
  BatchProfiles profiles(samples);
  if (profiles.Any() && IsCsvPath(summary.results)) {
    const fs::path beside = ProfilesCsvPath(summary.results);
    std::error_code error;
    if (!options.force && fs::exists(fs::symlink_status(beside, error))) {
      throw BatchFailure("剖面结果文件" + Quoted(beside) + "已经存在；要替换它，请加 --force。");
    }
  }

  const auto goOn = [&](std::size_t done) { return !progress || progress(done, total); };
  // Each step's results become their rows of the results once computed,
  // their uncertainty too; only the reports need the results kept.
  ResultsWriter writer(summary.results, samples,
                       options.uncertainty ? ResultsWriter::Uncertainty::With : ResultsWriter::Uncertainty::Without);
  std::vector<SampleResult> results;
  if (reports) results.reserve(total);
  std::vector<SampleResult> step;
  for (std::size_t first = 0; first < total; first += kProgressStep) {
    if (!goOn(first)) {
      summary.cancelled = true;
      return summary;
    }
    const std::size_t end = std::min(total, first + kProgressStep);
    step.clear();
    for (std::size_t i = first; i < end; ++i) step.push_back(ComputeSample(samples, samples.rows[i], options.soilType));
    if (options.uncertainty) AddUncertainties(options, samples, first, step);
    for (std::size_t i = first; i < end; ++i) {
      SampleResult& result = step[i - first];
      if (result.error.empty()) {
        ++summary.computed;
        summary.uncertaintyFailures += options.uncertainty && !result.uncertainty;
      } else {
        summary.refusedLines.push_back(samples.rows[i].line);
      }
      // A layer's gaps and overlaps with its neighbours, from the depths.
      result.hint += profiles.NotesOf(i);
      if (result.error.empty()) profiles.Take(i, result.chain.numbers);
      writer.Add(samples.rows[i], result);
      if (reports) results.push_back(std::move(result));
    }
  }
  if (!goOn(total)) {
    summary.cancelled = true;
    return summary;
  }
  const std::vector<ProfileRow> profileRows = profiles.Rows();
  const PlannedReports planned =
      reports ? PlanReports(samples, results, profileRows, bool(options.makeProfileReport)) : PlannedReports();
  if (reports && !options.force) CheckNoReportExists(*options.reports, planned);
  writer.Write(profileRows);
  summary.profiles = profileRows.size();
  if (reports) WriteReports(options, samples, results, profileRows, planned, summary);
  return summary;
}

std::string SummaryText(const BatchSummary& summary) {
  if (summary.cancelled) return "批量计算已取消，没有写出结果文件。";
  std::string text = "已计算 " + std::to_string(summary.computed) + " 个样品";
  if (!summary.refusedLines.empty()) {
    text += "，拒绝 " + std::to_string(summary.refusedLines.size()) + " 个（" +
            RefusedLinesText(summary.refusedLines) + "）";
  }
  text += "。结果已写入" + Quoted(summary.results) + "。";
  if (summary.profiles > 0) {
    text += std::to_string(summary.profiles) + " 个剖面的数据见" +
            (IsCsvPath(summary.results) ? Quoted(ProfilesCsvPath(summary.results)) : std::string("工作表“剖面”")) +
            "。";
  }
  if (summary.reports > 0) {
    text += "另写出 " + std::to_string(summary.reports) + " 份报告";
    if (summary.profileReports > 0) text += "，其中 " + std::to_string(summary.profileReports) + " 份是剖面报告";
    text += "。";
  }
  if (!summary.unwrittenReports.empty()) {
    text += "\n有 " + std::to_string(summary.unwrittenReports.size()) + " 份报告没有写出：\n" +
            UnwrittenList(summary.unwrittenReports);
  }
  if (!summary.ignoredHeaders.empty()) {
    text += "\n未识别而略过的列：" + base::ListedValues(summary.ignoredHeaders) + "。";
  }
  if (!summary.uncertainty && !summary.uncertaintyColumns.empty()) {
    text += "\n没有要求计算不确定度（--uncertainty），略过了这些列：" + base::Joined(summary.uncertaintyColumns, "、") + "。";
  }
  if (summary.uncertainty && summary.computed > 0) text += UncertaintyText(summary);
  // Once for the whole batch, not on every row that shows such a figure.
  if (summary.computed > 0) text += std::string("\n") + calc::kInterpolationNote;
  return text;
}

int ExitStatus(const BatchSummary& summary) {
  if (!summary.unwrittenReports.empty()) return kBatchFailed;
  return summary.refusedLines.empty() ? 0 : 1;
}

int RunBatchCommand(const BatchOptions& options, std::ostream& err) {
  try {
    const BatchSummary summary = RunBatch(options);
    const int status = ExitStatus(summary);
    // Some reports not written: the results and the reports written stay.
    if (status == kBatchFailed) err << "批量计算失败：";
    err << SummaryText(summary) << '\n';
    return status;
  } catch (const BatchFailure& failure) {
    err << "批量计算失败：" << failure.what() << '\n';
    return kBatchFailed;
  }
}

}  // namespace batch
