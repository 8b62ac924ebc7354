// The results of a batch: one row per sample, in the order of the samples,
// written as an Excel 97-2003 or 2007+ workbook or as UTF-8 CSV, atomically.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/profiles.h"
#include "batch/sample_reading.h"
#include "calc/chain.h"
#include "calc/sample_details.h"
#include "calc/texture.h"
#include "calc/uncertainty.h"
#include "store/xls_workbook.h"
#include "store/xlsx_table.h"

namespace batch {

struct SampleResult {
  // The chain's texts and the numbers they read as, so that the results
  // are not parsed again; meaningful only without an error. Kept as the
  // chain gives them, which spares moving every text.
  calc::ChainRun chain;
  std::string error;  // why the sample was not computed; empty when it was
  // The main window's hint on its composition, then the texture's; empty
  // when neither has one.
  std::string hint;
  calc::TextureReading texture;  // the texture classes and grading figures; meaningful only without an error
  // The sample's details as they are kept (the date as yyyy-mm-dd); none
  // when they are at fault, which the error names.
  std::optional<calc::SampleDetails> details;
  // The inputs whose whole texts were read as numbers (NaN for one that
  // was not, which no text of digits reads as).
  std::array<double, kColumnCount> inputNumbers{};
  // The Monte Carlo uncertainty of the results, for a batch that asks for
  // it and a sample it could be computed for (the hint says why not),
  // without the draws of u.
  std::optional<calc::UncertaintyResults> uncertainty;
};

// A sheet's rows, less the header: an .xls one's, an .xlsx one's.
inline constexpr std::size_t kMaxWorkbookSamples = xls::kMaxRows - 1;
inline constexpr std::size_t kMaxXlsxSamples = xlsx::kMaxRows - 1;

// The results' form goes by the file's extension: .csv, .xlsx, else .xls.
bool IsCsvPath(const std::filesystem::path& file);
bool IsXlsxPath(const std::filesystem::path& file);
// Where CSV results' profiles go: "results.csv" → "results-剖面.csv".
std::filesystem::path ProfilesCsvPath(const std::filesystem::path& results);
// How many samples results of that form hold; CSV has no limit.
std::optional<std::size_t> MostSamplesIn(const std::filesystem::path& results);

// What a results cell holds, in UTF-16 units as an .xls cell counts them;
// the CSV results keep to it too, so that both formats take the same rows.
inline constexpr std::size_t kMaxCellCharacters = xls::kMaxTextLength;
bool FitsACell(std::string_view text);

struct HeaderAndText {
  std::string header;
  std::string text;
};
// The results that are no finite number ("inf", "-nan"), which no results
// cell can hold, with their headers; `numbers` are what the texts read as.
std::vector<HeaderAndText> NonFiniteResults(const calc::ChainTexts& texts, const calc::ChainNumbers& numbers);

// Writes the results file: the sample's name, the error and the hint first,
// then the details the samples have (as the details keep them, as typed
// when they are at fault), the other inputs as read, the chain's texts as
// the windows show them (K% without its sign), u in cm/h and m/s, the
// texture classes and grading figures, the pore-water texts when the
// samples have a saturated water column, and last, when asked for, the
// uncertainty of K%, A, λij, Σ di² λi % and u (each one's standard
// uncertainty and 95 % interval, with the result's own decimals) and the
// probability of the structure combination; numbers as numbers, an input
// showing the digits typed; an input that fits no cell
// as its start and length (its row's error says why). A workbook's columns are as wide as their texts, its
// header and names stay in view, and it prints one page wide, landscape,
// with the header on every page. In CSV a text that a spreadsheet would take for a formula
// (starting with = + - @, a tab or a carriage return) gets a leading
// apostrophe. Replaces the file atomically: on failure it is as it was.
// Throws BatchFailure.
void WriteResults(const std::filesystem::path& file, const SampleTable& samples,
                  const std::vector<SampleResult>& results);

// The same, the results given one at a time and made into the file's rows
// as they come, so that they need not be held: Add each sample's result in
// the order of the samples, then Write. The file is not touched before
// Write: CSV rows go to a temporary beside it as they come, which Write
// gives the file's name and which a writer destroyed unwritten removes.
class ResultsWriter {
 public:
  enum class Uncertainty { Without, With };  // whether the uncertainty columns are written
  ResultsWriter(std::filesystem::path file, const SampleTable& samples,
                Uncertainty uncertainty = Uncertainty::Without);
  ~ResultsWriter();
  ResultsWriter(const ResultsWriter&) = delete;
  ResultsWriter& operator=(const ResultsWriter&) = delete;
  void Add(const SampleRow& row, const SampleResult& result);
  // With the profiles' figures when the samples name profiles: a sheet 剖面
  // in a workbook, a file beside CSV results (ProfilesCsvPath), written
  // after them. Throws BatchFailure.
  void Write(const std::vector<ProfileRow>& profiles = {});

  class Rows;  // the file's form: a workbook's sheet or CSV lines

 private:
  std::filesystem::path file_;
  std::unique_ptr<Rows> rows_;
};

}  // namespace batch
