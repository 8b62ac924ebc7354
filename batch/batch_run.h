// A batch of samples: every sample of a file run through the calculator
// chain, the results into one file. Used by the command line and by the
// main window's menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "batch/results_writing.h"
#include "batch/sample_reading.h"
#include "calc/chain.h"
#include "calc/profile_report_data.h"
#include "calc/sample_details.h"
#include "calc/texture.h"
#include "calc/uncertainty.h"

namespace batch {

// The bytes of one computed sample's report, or what failed in making them.
struct MadeReport {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> failure;
};
// What a report states of one computed sample: its details, the chain's
// texts, the pore-water results when the samples give a saturated water
// capacity, the soil type 卡庆斯基制 classes by, the report's own file
// name for its footer, and the results' uncertainty when the batch
// computed it (without the draws of u).
struct ReportContent {
  calc::SampleDetails details;
  calc::SampleTexts texts;
  std::optional<calc::PoreWaterTexts> poreWater;
  calc::KachinskySoilType soilType = calc::kDefaultSoilType;
  std::string fileName;
  std::optional<calc::UncertaintyResults> uncertainty;
};
using ReportMaker = std::function<MadeReport(const ReportContent& content)>;
// What a profile's report states: the profile's name, its layers in the
// order of the samples with their results, its figures, and the report's
// own file name for its footer.
struct ProfileReportContent {
  std::string name;
  std::vector<calc::ProfileReportLayer> layers;
  calc::ProfileFigures figures;
  std::string fileName;
};
using ProfileReportMaker = std::function<MadeReport(const ProfileReportContent& content)>;

// M and the seed of a batch's Monte Carlo (--trials, --seed).
struct BatchUncertainty {
  std::size_t trials = calc::kDefaultTrials;
  std::uint64_t seed = calc::kDefaultSeed;
};

struct BatchOptions {
  std::filesystem::path samples;
  std::string sheet;  // of a workbook of samples (--sheet); empty: its first
  std::optional<std::filesystem::path> results;  // default: DefaultResultsPath(samples)
  bool force = false;  // replace a results file or a report file that exists
  // With a maker: a report of every computed sample into this directory.
  // The batch places each file itself, never through a link.
  std::optional<std::filesystem::path> reports;
  ReportMaker makeReport;
  // With it too, beside the samples' reports, one report of every profile.
  ProfileReportMaker makeProfileReport;
  // Processes that make the reports side by side, forked copies of this
  // one (batch/side_by_side.h): more than one only for a maker that may run
  // in such a copy, starting there whatever it needs.
  std::size_t reportProcesses = 1;
  // The scale 卡庆斯基制 classes every sample by (--soil-type).
  calc::KachinskySoilType soilType = calc::kDefaultSoilType;
  // With a value, the Monte Carlo uncertainty of every computed sample
  // (--uncertainty), around the built-in default uncertainties or the
  // sample's own; without, the samples' uncertainty columns are set aside.
  std::optional<BatchUncertainty> uncertainty;
  // The threads the uncertainty runs on; its results are the same for any number.
  unsigned threads = 1;
};

// A report that was not written, and why.
struct UnwrittenReport {
  std::size_t line = 0;  // of the samples file; 0 for a profile's report
  std::string file;      // its name in the reports directory
  std::string why;
};

struct BatchSummary {
  std::filesystem::path results;
  std::size_t computed = 0;
  std::vector<std::size_t> refusedLines;  // lines of the samples file
  std::vector<std::string> ignoredHeaders;
  std::size_t profiles = 0;  // profiles whose figures were written
  std::size_t reports = 0;  // reports written
  std::size_t profileReports = 0;  // of them, the profiles'
  std::vector<UnwrittenReport> unwrittenReports;
  bool cancelled = false;  // then no results file was written
  std::optional<BatchUncertainty> uncertainty;  // as asked for
  // The uncertainty columns the samples have: used with --uncertainty, set
  // aside without it.
  std::vector<std::string> uncertaintyColumns;
  std::size_t uncertaintyFailures = 0;  // computed samples without an uncertainty
};

// Told now and then how many samples are done; returning false cancels.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// "<samples without extension>-结果.xls" beside the samples.
std::filesystem::path DefaultResultsPath(const std::filesystem::path& samples);

// The report file names of a batch, each one its own even where file
// names ignore ASCII case. A sample's name is made safe for any file system
// (no separators, control or reserved characters, no reserved names, at
// most 100 code-page bytes before ".pdf"), "第<line>行" for a sample without
// a name; a name taken gets "-第<line>行", and then "-2", "-3", … until it
// is free, cut shorter so that the suffix fits.
//
// A profile's report is "剖面-<profile>.pdf", made safe alike; taken after
// every sample's, a name taken gets "-2", "-3", … until it is free.
class ReportNames {
 public:
  std::string Take(const SampleRow& row);
  std::string TakeForProfile(const std::string& profile);

 private:
  std::unordered_set<std::string> m_taken;  // folded to ASCII lower case
};

// One sample through the chain, and its texture with 卡庆斯基制 by the
// soil type; the error says why it was not computed.
SampleResult ComputeSample(const SampleTable& samples, const SampleRow& row, calc::KachinskySoilType soilType);

// Reads, computes, writes. Throws BatchFailure when the samples cannot be
// read, the results cannot be written or a report file exists without
// force; then nothing is written. The results are written before any
// report; reports that cannot be written are told in the summary, and the
// results and every report written stay, each whole.
BatchSummary RunBatch(const BatchOptions& options, const Progress& progress = {});

// The summary in words, for standard error and for the summary box; when
// samples were computed it says once how the grading figures were read; a
// batch with the uncertainty states M, the seed and the uncertainties
// drawn around.
std::string SummaryText(const BatchSummary& summary);

// 0 when every sample was computed, 1 when some were refused, kBatchFailed
// when some reports were not written.
int ExitStatus(const BatchSummary& summary);
inline constexpr int kBatchFailed = 2;

// The command: runs the batch, writes the summary or the failure to err and
// returns the exit status (0, 1, or kBatchFailed).
int RunBatchCommand(const BatchOptions& options, std::ostream& err);

}  // namespace batch
