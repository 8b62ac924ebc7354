// Reading a file of samples: CSV (UTF-8 with or without BOM, UTF-16 with
// BOM, or GB18030; comma, semicolon or tab) or the first sheet (or a sheet
// named) of an Excel 97-2003 workbook (.xls), an Excel 2007+ workbook
// (.xlsx) or an OpenDocument spreadsheet (.ods), whose first non-empty row
// names the columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "calc/sample_details.h"

namespace batch {

// The input or output of a batch cannot be used; the message says why, in
// plain Chinese.
class BatchFailure : public CException {
 public:
  using CException::CException;
};

// What a column of the samples holds.
enum Column : std::size_t {
  kSampleName,
  kParticleDensity,
  kBulkDensity,
  kFirstClass,  // ">1.0mm"; the nine classes follow coarse to fine
  kLastClass = kFirstClass + 8,  // "<0.001mm"
  kSaturatedWater,
  // The sample's details, kept beside the results and given to its report;
  // a profile's layers are taken together for the profile's figures.
  kProfile,
  kHorizon,
  kTopDepth,
  kBottomDepth,
  kSamplingDate,
  kOperator,
  kRemark,
  // A sample's own standard uncertainties for --uncertainty; an empty cell
  // takes the built-in default.
  kParticleDensityUncertainty,
  kBulkDensityUncertainty,
  kCompositionUncertainty,
  kColumnCount
};
inline constexpr std::size_t kFirstDetail = kProfile;
inline constexpr std::size_t kLastDetail = kRemark;
inline constexpr bool IsDetail(std::size_t column) { return column >= kFirstDetail && column <= kLastDetail; }
inline constexpr std::size_t kFirstUncertainty = kParticleDensityUncertainty;
inline constexpr std::size_t kLastUncertainty = kCompositionUncertainty;
inline constexpr bool IsUncertainty(std::size_t column) {
  return column >= kFirstUncertainty && column <= kLastUncertainty;
}

// Where the details keep each detail column's text, from kFirstDetail on.
inline constexpr std::array<std::string calc::SampleDetails::*, kLastDetail - kFirstDetail + 1> kDetailTexts = {
    &calc::SampleDetails::profile,      &calc::SampleDetails::horizon,      &calc::SampleDetails::topDepth,
    &calc::SampleDetails::bottomDepth,  &calc::SampleDetails::samplingDate, &calc::SampleDetails::operatorName,
    &calc::SampleDetails::remark};

struct ColumnNames {
  const char* chinese;  // as the window labels it
  const char* english;
  const char* unit;     // shown in the results' header; "" for none
  bool required;
};

// The names a samples header may give each column, in Column order.
extern const std::array<ColumnNames, kColumnCount> kColumnNames;

// A row's texts, one for each column, empty where the file has nothing.
// They are kept end to end in one buffer, so that a table of many samples
// takes little more room than their texts.
class SampleCells {
 public:
  std::string_view operator[](std::size_t column) const {
    const std::size_t start = column == 0 ? 0 : ends_[column - 1];
    return std::string_view(texts_).substr(start, ends_[column] - start);
  }

  // One column's text to set: cells[kSampleName] = "A".
  class Settable {
   public:
    Settable(SampleCells& cells, std::size_t column) : cells_(cells), column_(column) {}
    Settable& operator=(std::string_view text) {
      cells_.Set(column_, text);
      return *this;
    }
    operator std::string_view() const { return std::as_const(cells_)[column_]; }

   private:
    SampleCells& cells_;
    std::size_t column_;
  };
  Settable operator[](std::size_t column) { return {*this, column}; }

  SampleCells() = default;
  explicit SampleCells(const std::array<std::string_view, kColumnCount>& texts);
  void Set(std::size_t column, std::string_view text);

  friend bool operator==(const SampleCells& cells, const std::array<std::string, kColumnCount>& texts);

 private:
  std::string texts_;
  std::array<std::uint32_t, kColumnCount> ends_{};  // where each column's text ends in texts_
};

struct SampleRow {
  std::size_t line = 0;  // where the row starts, counted from 1 as an editor shows it
  SampleCells cells;
  std::string problem;  // why the row's cells cannot be trusted; empty when they can
  std::string note;     // what reading the row met that its results' 提示 tells; empty for nothing
};

struct SampleTable {
  std::array<bool, kColumnCount> present{};  // the header names that column
  std::vector<SampleRow> rows;               // in file order, blank rows left out
  std::vector<std::string> ignoredHeaders;   // header texts naming no column
};

// The largest samples file read; a larger one is refused before a byte of
// it is read. The table read takes several times the file's size.
inline constexpr std::uintmax_t kMaxSamplesFileBytes = std::uintmax_t{256} << 20;  // 256 MiB

// The most sample rows read; reading stops with a refusal at the next one.
inline constexpr std::size_t kMaxSampleRows = 1'000'000;

// The most values a row of a CSV file may hold (spreadsheets hold far
// fewer columns); a longer row is refused as soon as it passes the limit.
inline constexpr std::size_t kMaxRowValues = std::size_t{1} << 20;  // 1048576

// How much of a CSV text is read at most.
struct SampleLimits {
  std::size_t rows = kMaxSampleRows;
  std::size_t rowValues = kMaxRowValues;
};

// The text of a CSV file as UTF-8. Throws BatchFailure.
std::string DecodeSamplesText(std::span<const std::uint8_t> bytes);

// Reads the samples of a CSV text (already UTF-8). Throws BatchFailure.
SampleTable ParseCsvSamples(std::string_view text, const SampleLimits& limits = {});

// Reads the samples of a file, by its content: a workbook (.xls, .xlsx or
// .ods) or CSV; of a workbook, the sheet named (compared as spreadsheet
// programs compare names), the first one when no name is given. Throws
// BatchFailure, also for a sheet named in a CSV file.
SampleTable ReadSamples(const std::filesystem::path& file, std::string_view sheet = {});

}  // namespace batch
