// Writing the results of a batch.
#include "batch/results_writing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/ascii.h"
#include "base/exception.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "calc/field_text.h"
#include "calc/result_decimals.h"
#include "store/file_access.h"

namespace batch {
namespace {

using calc::ChainTexts;
using calc::PoreWaterTexts;

constexpr char kSheetName[] = "结果";
constexpr char kErrorHeader[] = "错误";
constexpr char kHintHeader[] = "提示";

// Each result column shows its numbers with the decimals of the window's
// text ("%0.4f" as "0.0000", "%d" as "0"), so that a spreadsheet shows what
// the window showed.
std::string NumberFormatWithDecimals(int decimals) {
  return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
}

// A result column: its header, the text of the results it shows, and the
// decimals the window shows it with.
template <class Texts>
struct TextColumn {
  const char* header;
  std::string Texts::*text;
  int decimals;
};
constexpr TextColumn<ChainTexts> kChainColumns[] = {
    {"K (%)", &ChainTexts::porosity, calc::kPorosityDecimals},
    {"ε (%)", &ChainTexts::epsilon, calc::kCombinationDecimals},
    {"δ (%)", &ChainTexts::delta, calc::kCombinationDecimals},
    {"β (%)", &ChainTexts::beta, calc::kCombinationDecimals},
    {"γ (%)", &ChainTexts::gamma, calc::kCombinationDecimals},
    {"A", &ChainTexts::coefficientA, calc::kCoefficientDecimals},
    {"Kmax (%)", &ChainTexts::kmax, calc::kKmaxDecimals},
    {"λij (%)", &ChainTexts::permeableShare, calc::kShareDecimals},
    {"Σ di² λi % (cm²)", &ChainTexts::compositionSum, calc::kSumDecimals},
    {"u (mm/min)", &ChainTexts::permeability, calc::kPermeabilityDecimals},
};

constexpr TextColumn<PoreWaterTexts> kPoreColumns[] = {
    {"λ空 (%)", &PoreWaterTexts::airShare, calc::kPoreWaterDecimals},
    {"λ空百分数 (%)", &PoreWaterTexts::airPercentage, calc::kPoreWaterDecimals},
    {"重力水 (Kg)", &PoreWaterTexts::gravityWater, calc::kPoreWaterDecimals},
    {"λ毛 (%)", &PoreWaterTexts::capillaryShare, calc::kPoreWaterDecimals},
    {"λ毛百分数 (%)", &PoreWaterTexts::capillaryPercentage, calc::kPoreWaterDecimals},
    {"毛细管水 (Kg)", &PoreWaterTexts::capillaryWater, calc::kPoreWaterDecimals},
    {"λ无 (%)", &PoreWaterTexts::ineffectiveShare, calc::kPoreWaterDecimals},
    {"λ无百分数 (%)", &PoreWaterTexts::ineffectivePercentage, calc::kPoreWaterDecimals},
    {"无效水 (Kg)", &PoreWaterTexts::ineffectiveWater, calc::kPoreWaterDecimals},
};

// The window shows K% with its sign; a results cell holds the number.
std::string WithoutPercentSign(const std::string& text) {
  return text.ends_with('%') ? text.substr(0, text.size() - 1) : text;
}

// Digits with at most one full stop: text that a spreadsheet holds as the
// same number. Anything else an input holds is kept as its text.
bool IsPlainDecimal(const std::string& text) {
  return calc::PassesNumericCheck(text) && std::count(text.begin(), text.end(), '.') <= 1 &&
         std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A cell of the results: its text, whether it holds a number, and for an
// input the number format that shows it as typed (empty: its column's).
struct Cell {
  std::string text;
  bool number = false;
  std::string numberFormat;
};

// The number format that shows a plain decimal with the decimals typed:
// "0.0" for "1.0", "0.000" for "2.650".
std::string TypedNumberFormat(const std::string& text) {
  const std::size_t point = text.find('.');
  return NumberFormatWithDecimals(point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1));
}

// A text of the samples: one too long for any cell is cut to its start and
// length, and a number that is no finite double stays its text.
Cell TextCell(const std::string& text) { return {FitsACell(text) ? text : base::ShownText(text), false, {}}; }
Cell InputCell(const std::string& text) {
  if (IsPlainDecimal(text) && std::isfinite(base::ParseNumber(text))) return {text, true, TypedNumberFormat(text)};
  return TextCell(text);
}
Cell ResultCell(const std::string& text) { return {WithoutPercentSign(text), !text.empty(), {}}; }

bool HasPoreColumns(const SampleTable& samples) { return samples.present[kSaturatedWater]; }

// The inputs of the samples in the order of the results: the sample's name
// first, beside the error and the hint, the others behind.
std::vector<std::size_t> InputsBehindTheError(const SampleTable& samples) {
  std::vector<std::size_t> inputs;
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (c != kSampleName && samples.present[c]) inputs.push_back(c);
  }
  return inputs;
}

// The columns read first: the sample's name, then the error and the hint.
std::vector<Cell> ResultCells(const SampleTable& samples, const SampleRow& row,
                              const SampleResult& result) {
  std::vector<Cell> cells;
  if (samples.present[kSampleName]) cells.push_back(TextCell(row.cells[kSampleName]));
  cells.push_back({result.error, false, {}});
  cells.push_back({result.hint, false, {}});
  for (std::size_t c : InputsBehindTheError(samples)) cells.push_back(InputCell(row.cells[c]));
  const bool computed = result.error.empty();
  for (const auto& column : kChainColumns) {
    cells.push_back(computed ? ResultCell(result.texts.*column.text) : Cell{});
  }
  if (HasPoreColumns(samples)) {
    const bool pore = computed && result.texts.poreWater.has_value();
    for (const auto& column : kPoreColumns) {
      cells.push_back(pore ? ResultCell(*result.texts.poreWater.*column.text) : Cell{});
    }
  }
  return cells;
}

// A column of the results: its header, and the number format of its cells
// in a workbook (empty for General; an input's cells carry their own).
struct ResultColumn {
  std::string header;
  std::string numberFormat;
};

std::string InputHeader(std::size_t column) {
  const ColumnNames& names = kColumnNames[column];
  return std::string(names.chinese) + (*names.unit != '\0' ? std::string(" (") + names.unit + ")" : std::string());
}

std::vector<ResultColumn> ResultColumns(const SampleTable& samples) {
  std::vector<ResultColumn> columns;
  if (samples.present[kSampleName]) columns.push_back({InputHeader(kSampleName), ""});
  columns.push_back({kErrorHeader, ""});
  columns.push_back({kHintHeader, ""});
  for (std::size_t c : InputsBehindTheError(samples)) columns.push_back({InputHeader(c), ""});
  for (const auto& column : kChainColumns) {
    columns.push_back({column.header, NumberFormatWithDecimals(column.decimals)});
  }
  if (HasPoreColumns(samples)) {
    for (const auto& column : kPoreColumns) {
      columns.push_back({column.header, NumberFormatWithDecimals(column.decimals)});
    }
  }
  return columns;
}

std::vector<std::string> ResultHeaders(const SampleTable& samples) {
  std::vector<std::string> headers;
  for (const ResultColumn& column : ResultColumns(samples)) headers.push_back(column.header);
  return headers;
}

// The first characters that make a spreadsheet take a cell for a formula.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// A cell as a CSV file holds it: a text that a spreadsheet would take for a
// formula gets a leading apostrophe, which spreadsheet programs read as
// "this is text". A workbook holds its texts as texts already.
std::string CsvText(const Cell& cell) {
  if (!cell.number && !cell.text.empty() && kFormulaStarts.find(cell.text.front()) != std::string_view::npos) {
    return "'" + cell.text;
  }
  return cell.text;
}

std::vector<std::string> CsvTexts(const SampleTable& samples, const SampleRow& row, const SampleResult& result) {
  std::vector<std::string> texts;
  for (const Cell& cell : ResultCells(samples, row, result)) texts.push_back(CsvText(cell));
  return texts;
}

xls::CellValue WorkbookCell(const Cell& cell) {
  if (cell.text.empty()) return {};
  if (cell.number) return xls::CellValue::Number(base::ParseNumber(cell.text));
  return xls::CellValue::Text(cell.text);
}

// The results sheet: columns as wide as their widest text, the header row
// and the sample's name kept in view, and printed one page wide with the
// header on every page.
std::vector<std::uint8_t> WorkbookBytes(const SampleTable& samples,
                                        const std::vector<SampleResult>& results) {
  xls::Row header;
  std::vector<std::string> formats;
  xls::SheetLook look{{}, true, true};
  for (const ResultColumn& column : ResultColumns(samples)) {
    header.push_back(xls::CellValue::Text(column.header));
    formats.push_back(column.numberFormat);
    look.widths.push_back(xls::ShownWidth(column.header));
  }
  std::vector<xls::Row> rows;
  std::vector<std::vector<std::string>> cellFormats;
  rows.reserve(results.size());
  cellFormats.reserve(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    xls::Row& row = rows.emplace_back();
    std::vector<std::string>& rowFormats = cellFormats.emplace_back();
    const std::vector<Cell> cells = ResultCells(samples, samples.rows[i], results[i]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      row.push_back(WorkbookCell(cells[c]));
      rowFormats.push_back(cells[c].numberFormat);
      look.widths[c] = std::max(look.widths[c], xls::ShownWidth(cells[c].text));
    }
  }
  try {
    xls::Workbook book = xls::Workbook::New();
    book.AddSheet(kSheetName, header, formats, look);
    book.AppendRows(kSheetName, rows, cellFormats);
    return book.Serialize();
  } catch (const xls::FormatError& failure) {
    throw BatchFailure(std::string("无法生成结果工作簿：") + failure.what() + "。");
  }
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += (c == '"') ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(texts[i]);
  }
  return line + "\r\n";
}

// UTF-8 with a byte order mark, so that spreadsheet programs take it as
// UTF-8.
std::vector<std::uint8_t> CsvBytes(const SampleTable& samples, const std::vector<SampleResult>& results) {
  std::string text = "\xEF\xBB\xBF" + CsvLine(ResultHeaders(samples));
  for (std::size_t i = 0; i < results.size(); ++i) {
    text += CsvLine(CsvTexts(samples, samples.rows[i], results[i]));
  }
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

bool IsCsvPath(const std::filesystem::path& file) {
  return base::EqualsIgnoringAsciiCase(file.extension().string(), ".csv");
}

bool FitsACell(std::string_view text) {
  if (text.size() <= kMaxCellCharacters) return true;
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Character c = base::DecodeUtf8(text, i);
    units += (c.length != 0 && c.codePoint >= 0x10000) ? 2 : 1;
    i += c.length == 0 ? 1 : c.length;
  }
  return units <= kMaxCellCharacters;
}

std::vector<HeaderAndText> NonFiniteResults(const ChainTexts& texts) {
  std::vector<HeaderAndText> bad;
  const auto check = [&](const char* header, const std::string& text) {
    if (!std::isfinite(base::ParseNumber(text))) bad.push_back({header, text});
  };
  for (const auto& column : kChainColumns) check(column.header, texts.*column.text);
  if (texts.poreWater) {
    for (const auto& column : kPoreColumns) check(column.header, *texts.poreWater.*column.text);
  }
  return bad;
}

void WriteResults(const std::filesystem::path& file, const SampleTable& samples,
                  const std::vector<SampleResult>& results) {
  const std::vector<std::uint8_t> bytes =
      IsCsvPath(file) ? CsvBytes(samples, results) : WorkbookBytes(samples, results);
  try {
    ReplaceFileAtomically(file, bytes, "结果文件“" + file.string() + "”");
  } catch (const CDBException& failure) {
    throw BatchFailure(failure.Message());
  }
}

}  // namespace batch
