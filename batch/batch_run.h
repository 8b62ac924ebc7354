// A batch of samples: every sample of a file run through the calculator
// chain, the results into one file. Used by the command line and by the
// main window's menu.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "batch/results_writing.h"
#include "batch/sample_reading.h"
#include "calc/chain.h"

namespace batch {

// Writes one computed sample's report into file; nullopt when written, else
// what failed.
using ReportWriter = std::function<std::optional<std::string>(
    const std::string& sampleName, const calc::SampleTexts& texts, const std::filesystem::path& file)>;

struct BatchOptions {
  std::filesystem::path samples;
  std::optional<std::filesystem::path> results;  // default: DefaultResultsPath(samples)
  bool force = false;                            // replace a results file that exists
  // With a writer: a report of every computed sample into this directory.
  std::optional<std::filesystem::path> reports;
  ReportWriter writeReport;
};

struct BatchSummary {
  std::filesystem::path results;
  std::size_t computed = 0;
  std::vector<std::size_t> refusedLines;  // lines of the samples file
  std::vector<std::string> ignoredHeaders;
  std::size_t reports = 0;  // reports written
  bool cancelled = false;   // then no results file was written
};

// Told now and then how many samples are done; returning false cancels.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// "<samples without extension>-结果.xls" beside the samples.
std::filesystem::path DefaultResultsPath(const std::filesystem::path& samples);

// The report's file name for a sample: its name made safe for any file
// system (no separators, reserved characters or names, at most 100 bytes),
// "第<line>行" for a sample without a name; taken names get the line too.
std::string ReportFileName(const SampleRow& row, const std::vector<std::string>& taken);

// One sample through the chain; the error says why it was not computed.
SampleResult ComputeSample(const SampleTable& samples, const SampleRow& row);

// Reads, computes, writes. Throws BatchFailure when the samples cannot be
// read or the results cannot be written; nothing is left half-written.
BatchSummary RunBatch(const BatchOptions& options, const Progress& progress = {});

// The summary in words, for standard error and for the summary box.
std::string SummaryText(const BatchSummary& summary);

// 0 when every sample was computed, 1 when some were refused.
int ExitStatus(const BatchSummary& summary);
inline constexpr int kBatchFailed = 2;

// The command: runs the batch, writes the summary or the failure to err and
// returns the exit status (0, 1, or kBatchFailed).
int RunBatchCommand(const BatchOptions& options, std::ostream& err);

}  // namespace batch
