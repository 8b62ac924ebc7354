// Writing the results of a batch.
#include "batch/results_writing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "base/ascii.h"
#include "base/exception.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "calc/permeability.h"
#include "calc/result_decimals.h"
#include "store/file_access.h"

namespace batch {
namespace {

using calc::ChainTexts;

constexpr char kSheetName[] = "结果";
constexpr char kErrorHeader[] = "错误";
constexpr char kHintHeader[] = "提示";

// Each result column shows its numbers with the decimals of the window's
// text ("%0.4f" as "0.0000", "%d" as "0"), so that a spreadsheet shows what
// the window showed.
std::string NumberFormatWithDecimals(int decimals) {
  return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
}

// A result column of the chain: its header, the text of the results it
// shows, the number that text reads as, and the decimals the window shows
// it with.
using calc::ChainNumbers;
struct ChainColumn {
  const char* header;
  std::string ChainTexts::*text;
  double ChainNumbers::*number;
  int decimals;
};
constexpr ChainColumn kChainColumns[] = {
    {"K (%)", &ChainTexts::porosity, &ChainNumbers::porosity, calc::kPorosityDecimals},
    {"ε (%)", &ChainTexts::epsilon, &ChainNumbers::epsilon, calc::kCombinationDecimals},
    {"δ (%)", &ChainTexts::delta, &ChainNumbers::delta, calc::kCombinationDecimals},
    {"β (%)", &ChainTexts::beta, &ChainNumbers::beta, calc::kCombinationDecimals},
    {"γ (%)", &ChainTexts::gamma, &ChainNumbers::gamma, calc::kCombinationDecimals},
    {"A", &ChainTexts::coefficientA, &ChainNumbers::coefficientA, calc::kCoefficientDecimals},
    {"Kmax (%)", &ChainTexts::kmax, &ChainNumbers::kmax, calc::kKmaxDecimals},
    {"λij (%)", &ChainTexts::permeableShare, &ChainNumbers::permeableShare, calc::kShareDecimals},
    {"Σ di² λi % (cm²)", &ChainTexts::compositionSum, &ChainNumbers::compositionSum, calc::kSumDecimals},
    {"u (mm/min)", &ChainTexts::permeability, &ChainNumbers::permeability, calc::kPermeabilityDecimals},
};


// u in the other units, behind u, the chain's last column: the texts
// calc::PermeabilityUnits makes of u's number, and their formats.
struct UnitColumn {
  const char* header;
  std::string calc::PermeabilityInOtherUnits::*text;
  const char* numberFormat;
};
constexpr UnitColumn kUnitColumns[] = {
    {"u (cm/h)", &calc::PermeabilityInOtherUnits::centimetresPerHour, "0.0000"},
    {"u (m/s)", &calc::PermeabilityInOtherUnits::metresPerSecond, "0.00E+00"},
};

// The texture classes and grading figures, behind u in its other units:
// the texts calc::TextureReadingOf makes, under their Chinese headers (the
// English names are kept for an English interface), the numbers those
// texts read as, and the number format of the texts that are numbers (the
// others, "未定", "<0.001", ">1.0" and the classes, are texts). The d's
// show four significant digits, which General shows as their texts do.
struct TextureColumn {
  const char* header;
  const char* english;
  std::string_view (*text)(const calc::TextureReading& texture);
  double (*number)(const calc::TextureReading& texture);  // NaN for a class
  const char* numberFormat;
};
template <std::string_view calc::TextureReading::*kClass>
std::string_view ClassOf(const calc::TextureReading& texture) {
  return texture.*kClass;
}
double NoNumber(const calc::TextureReading&) { return calc::GradingNumbers::kNoNumber; }
template <std::string calc::GradingTexts::*kFigure>
std::string_view FigureOf(const calc::TextureReading& texture) {
  return texture.figures.*kFigure;
}
template <double calc::GradingNumbers::*kFigure>
double FigureNumberOf(const calc::TextureReading& texture) {
  return texture.figureNumbers.*kFigure;
}
using calc::GradingNumbers;
using calc::GradingTexts;
using calc::TextureReading;
constexpr TextureColumn kTextureColumns[] = {
    {"美国制质地", "texture_usda", ClassOf<&TextureReading::usda>, NoNumber, ""},
    {"国际制质地", "texture_isss", ClassOf<&TextureReading::isss>, NoNumber, ""},
    {"卡庆斯基制质地", "texture_kachinsky", ClassOf<&TextureReading::kachinsky>, NoNumber, ""},
    {"中国制质地", "texture_china", ClassOf<&TextureReading::china>, NoNumber, ""},
    {"物理性黏粒 (%)", "physical_clay", FigureOf<&GradingTexts::physicalClay>, FigureNumberOf<&GradingNumbers::physicalClay>,
     "0.0"},
    {"石砾 (%)", "gravel", FigureOf<&GradingTexts::gravel>, FigureNumberOf<&GradingNumbers::gravel>, "0.0"},
    {"d10 (mm)", "d10", FigureOf<&GradingTexts::d10>, FigureNumberOf<&GradingNumbers::d10>, ""},
    {"d30 (mm)", "d30", FigureOf<&GradingTexts::d30>, FigureNumberOf<&GradingNumbers::d30>, ""},
    {"d50 (mm)", "d50", FigureOf<&GradingTexts::d50>, FigureNumberOf<&GradingNumbers::d50>, ""},
    {"d60 (mm)", "d60", FigureOf<&GradingTexts::d60>, FigureNumberOf<&GradingNumbers::d60>, ""},
    {"Cu", "cu", FigureOf<&GradingTexts::cu>, FigureNumberOf<&GradingNumbers::cu>, "0.00"},
    {"Cc", "cc", FigureOf<&GradingTexts::cc>, FigureNumberOf<&GradingNumbers::cc>, "0.00"},
};

// The results stated with their Monte Carlo uncertainty, behind every other
// column, so that the columns before them stand where they stand without
// it: for each result its standard uncertainty and the ends of its 95 %
// coverage interval, headed by the result column's own header and shown
// with its decimals, as the value they qualify; then the share of the draws
// that give the measured structure combination, in percent. Kmax, a step
// of the table A picks, gets none. The English keys (porosity_u,
// porosity_low, porosity_high, …) are kept for an English interface.
constexpr std::size_t ChainColumnOf(double ChainNumbers::*number) {
  std::size_t column = 0;
  while (kChainColumns[column].number != number) ++column;
  return column;
}
constexpr std::size_t QuantityOf(double ChainNumbers::*number) {
  std::size_t quantity = 0;
  while (calc::kUncertainQuantities[quantity].number != number) ++quantity;
  return quantity;
}
struct UncertainColumn {
  std::size_t chainColumn;  // in kChainColumns
  std::size_t quantity;     // in calc::kUncertainQuantities
  const char* english;
};
// Found when compiled: a number that is no column or no quantity fails the build.
constexpr UncertainColumn Uncertain(double ChainNumbers::*number, const char* english) {
  return {ChainColumnOf(number), QuantityOf(number), english};
}
constexpr UncertainColumn kUncertainColumns[] = {
    Uncertain(&ChainNumbers::porosity, "porosity"),
    Uncertain(&ChainNumbers::coefficientA, "coefficient_a"),
    Uncertain(&ChainNumbers::permeableShare, "permeable_share"),
    Uncertain(&ChainNumbers::compositionSum, "composition_sum"),
    Uncertain(&ChainNumbers::permeability, "permeability"),
};
struct IntervalColumn {
  const char* header;   // after the result's header
  const char* english;  // after the result's key
  double calc::ResultUncertainty::*statistic;
};
constexpr IntervalColumn kIntervalColumns[] = {
    {" 标准不确定度", "_u", &calc::ResultUncertainty::uncertainty},
    {" 95%下限", "_low", &calc::ResultUncertainty::low},
    {" 95%上限", "_high", &calc::ResultUncertainty::high},
};
struct ProbabilityColumn {
  const char* header;
  const char* english;
  int decimals;
};
constexpr ProbabilityColumn kCombinationProbability = {"结构组合概率 (%)", "combination_probability", 2};
constexpr std::size_t kUncertaintyCells = std::size(kUncertainColumns) * std::size(kIntervalColumns) + 1;

std::string IntervalHeader(const UncertainColumn& result, const IntervalColumn& interval) {
  return std::string(kChainColumns[result.chainColumn].header) + interval.header;
}

// Digits with at most one full stop: text that a spreadsheet holds as the
// same number, and the decimals it was typed with (1 for "1.0", 3 for
// "2.650"), read in one pass. Anything else an input holds is kept as its
// text: nullopt.
std::optional<int> PlainDecimals(std::string_view text) {
  std::size_t point = std::string_view::npos;
  bool digits = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] != '.' || point != std::string_view::npos) {
      return std::nullopt;
    } else {
      point = i;
    }
  }
  if (!digits) return std::nullopt;
  return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// A cell of the results: its text, whether it holds a number and which,
// and for an input the decimals typed, which its number format shows (-1:
// its column's format). The text lies in the samples, in the result or in
// the row's own texts. A plain cell's text is digits and what a number
// shows beside them (a point, a sign, an exponent) and nothing else, as
// the numbers the chain and the texture write and the inputs that pass the
// numeric check, or a texture class, "未定", "<0.001" or ">1.0": CSV takes
// it as it is, without looking for quotes.
struct Cell {
  std::string_view text;
  bool number = false;
  double value = 0;
  int typedDecimals = -1;
  bool plain = false;
};

// The decimals a plain decimal was typed with: 1 for "1.0", 3 for "2.650".
int TypedDecimals(std::string_view text) {
  const std::size_t point = text.find('.');
  return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

bool HasPoreColumns(const SampleTable& samples) { return samples.present[kSaturatedWater]; }

// The columns of the samples in the order of the results: the sample's
// name first, beside the error and the hint, then its details, the inputs
// behind them.
std::vector<std::size_t> DetailsBehindTheError(const SampleTable& samples) {
  std::vector<std::size_t> details;
  for (std::size_t c = kFirstDetail; c <= kLastDetail; ++c) {
    if (samples.present[c]) details.push_back(c);
  }
  return details;
}
std::vector<std::size_t> InputsBehindTheDetails(const SampleTable& samples) {
  std::vector<std::size_t> inputs;
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (c != kSampleName && !IsDetail(c) && samples.present[c]) inputs.push_back(c);
  }
  return inputs;
}

// A row's cells, made again for each row into the same storage. The
// numbers that only texts of the results give (u's other units, the
// grading figures) are read from them only for a form that holds numbers:
// CSV holds the texts alone.
class RowCells {
 public:
  RowCells(const SampleTable& samples, bool readNumbers, bool uncertainty)
      : samples_(samples),
        details_(DetailsBehindTheError(samples)),
        inputs_(InputsBehindTheDetails(samples)),
        readNumbers_(readNumbers),
        uncertainty_(uncertainty) {}

  // The columns read first: the sample's name, then the error and the hint.
  const std::vector<Cell>& Of(const SampleRow& row, const SampleResult& result) {
    cells_.clear();
    shown_.clear();
    if (samples_.present[kSampleName]) cells_.push_back(TextCell(row.cells[kSampleName]));
    cells_.push_back({result.error});
    cells_.push_back({result.hint});
    for (std::size_t c : details_) cells_.push_back(DetailCell(row, result, c));
    for (std::size_t c : inputs_) cells_.push_back(InputCell(row.cells[c], result.inputNumbers[c]));
    const bool computed = result.error.empty();
    const calc::ChainRun& chain = result.chain;
    for (const auto& column : kChainColumns) {
      cells_.push_back(computed ? ResultCell(chain.texts.*column.text, chain.numbers.*column.number) : Cell{});
    }
    if (computed) units_ = calc::PermeabilityUnits(result.chain.numbers.permeability);
    for (const auto& column : kUnitColumns) {
      const std::string& text = units_.*column.text;
      cells_.push_back(computed ? ResultCell(text, NumberOf(text)) : Cell{});
    }
    for (const auto& column : kTextureColumns) {
      cells_.push_back(computed ? TextureCell(column.text(result.texture), column.number(result.texture)) : Cell{});
    }
    if (HasPoreColumns(samples_)) {
      const bool pore = computed && result.chain.texts.poreWater.has_value();
      for (const auto& column : calc::kPoreWaterResults) {
        cells_.push_back(pore ? ResultCell(*result.chain.texts.poreWater.*column.text,
                                           result.chain.numbers.poreWater.*column.number)
                              : Cell{});
      }
    }
    if (uncertainty_) AddUncertaintyCells(computed ? result.uncertainty : std::nullopt);
    return cells_;
  }

 private:
  // A text of the samples: one too long for any cell is cut to its start
  // and length.
  Cell TextCell(std::string_view text) {
    if (FitsACell(text)) return {text};
    return {shown_.emplace_back(base::ShownText(text))};
  }
  // An input that is a plain decimal and a finite double is a number;
  // `read` is what its text was read as, NaN when it was not.
  Cell InputCell(std::string_view text, double read) {
    if (const std::optional<int> decimals = PlainDecimals(text)) {
      const double value = std::isnan(read) ? base::ParseNumber(text) : read;
      if (std::isfinite(value)) return {text, true, value, *decimals, true};
    }
    return TextCell(text);
  }
  // A detail as the details keep it, as typed when they are at fault; a
  // depth as a number.
  Cell DetailCell(const SampleRow& row, const SampleResult& result, std::size_t column) {
    const std::string_view kept =
        result.details ? (*result.details).*kDetailTexts[column - kFirstDetail] : row.cells[column];
    if (FitsACell(kept) && (column == kTopDepth || column == kBottomDepth)) {
      if (const auto depth = calc::ParseDepth(kept)) return {kept, true, *depth, TypedDecimals(kept)};
    }
    return TextCell(kept);
  }
  // The number its text reads as: a results cell holds K% without its
  // sign, which ends the number.
  static Cell ResultCell(std::string_view text, double number) {
    const bool computed = !text.empty();
    if (text.ends_with('%')) text.remove_suffix(1);
    return {text, computed, number, -1, true};
  }

  // A texture text and the number it reads as: a figure is a number when
  // it starts with a digit, as its digits are all it holds; "未定",
  // "<0.001", ">1.0" and the classes are texts. None needs quotes or could
  // be taken for a formula: the classes are the tables' names.
  static Cell TextureCell(std::string_view text, double number) {
    const bool isNumber = !text.empty() && text.front() >= '0' && text.front() <= '9';
    return {text, isNumber, isNumber ? number : 0, -1, true};
  }

  // Empty cells for a sample without an uncertainty.
  void AddUncertaintyCells(const std::optional<calc::UncertaintyResults>& uncertainty) {
    if (!uncertainty) {
      cells_.insert(cells_.end(), kUncertaintyCells, Cell{});
      return;
    }
    std::size_t text = 0;
    const auto add = [&](double value, int decimals) {
      uncertaintyTexts_[text].clear();
      const double shown = base::AppendFixedAndRead(uncertaintyTexts_[text], value, decimals);
      cells_.push_back(ResultCell(uncertaintyTexts_[text++], shown));
    };
    for (const UncertainColumn& result : kUncertainColumns) {
      const calc::ResultUncertainty& statistics = uncertainty->results[result.quantity];
      for (const IntervalColumn& interval : kIntervalColumns) {
        add(statistics.*interval.statistic, kChainColumns[result.chainColumn].decimals);
      }
    }
    add(100 * uncertainty->measured.share, kCombinationProbability.decimals);
  }

  // A number text of the results as it reads, or 0 where no number is held.
  double NumberOf(std::string_view text) const { return readNumbers_ ? base::ParseNumber(text) : 0; }

  const SampleTable& samples_;
  std::vector<std::size_t> details_;
  std::vector<std::size_t> inputs_;
  bool readNumbers_;
  bool uncertainty_;  // the row ends in the uncertainty columns
  calc::PermeabilityInOtherUnits units_;  // of the row last made
  std::array<std::string, kUncertaintyCells> uncertaintyTexts_;  // of the row last made
  std::vector<Cell> cells_;
  std::deque<std::string> shown_;  // where a reference stays while more are added
};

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

std::vector<ResultColumn> ResultColumns(const SampleTable& samples, bool uncertainty) {
  std::vector<ResultColumn> columns;
  if (samples.present[kSampleName]) columns.push_back({InputHeader(kSampleName), ""});
  columns.push_back({kErrorHeader, ""});
  columns.push_back({kHintHeader, ""});
  for (std::size_t c : DetailsBehindTheError(samples)) columns.push_back({InputHeader(c), ""});
  for (std::size_t c : InputsBehindTheDetails(samples)) columns.push_back({InputHeader(c), ""});
  for (const auto& column : kChainColumns) {
    columns.push_back({column.header, NumberFormatWithDecimals(column.decimals)});
  }
  for (const auto& column : kUnitColumns) columns.push_back({column.header, column.numberFormat});
  for (const auto& column : kTextureColumns) columns.push_back({column.header, column.numberFormat});
  if (HasPoreColumns(samples)) {
    for (const auto& column : calc::kPoreWaterResults) {
      columns.push_back({column.name, NumberFormatWithDecimals(calc::kPoreWaterDecimals)});
    }
  }
  if (uncertainty) {
    for (const UncertainColumn& result : kUncertainColumns) {
      const std::string format = NumberFormatWithDecimals(kChainColumns[result.chainColumn].decimals);
      for (const IntervalColumn& interval : kIntervalColumns) columns.push_back({IntervalHeader(result, interval), format});
    }
    columns.push_back(
        {kCombinationProbability.header, NumberFormatWithDecimals(kCombinationProbability.decimals)});
  }
  return columns;
}

std::vector<std::string> ResultHeaders(const SampleTable& samples, bool uncertainty) {
  std::vector<std::string> headers;
  for (const ResultColumn& column : ResultColumns(samples, uncertainty)) headers.push_back(column.header);
  return headers;
}

// What a character means to a CSV cell, looked up by its byte: whether it
// makes a field need quotes (a separator, a quote or a line break), and
// whether, first in a text, it makes a spreadsheet take the cell for a
// formula.
struct CsvCharacter {
  bool needsQuotes = false;
  bool startsFormula = false;
};
constexpr std::array<CsvCharacter, 256> kCsvCharacters = [] {
  std::array<CsvCharacter, 256> characters{};
  for (const char c : std::string_view(",\"\r\n")) characters[static_cast<unsigned char>(c)].needsQuotes = true;
  for (const char c : std::string_view("=+-@\t\r")) characters[static_cast<unsigned char>(c)].startsFormula = true;
  return characters;
}();
const CsvCharacter& CsvCharacterOf(char c) { return kCsvCharacters[static_cast<unsigned char>(c)]; }

bool NeedsQuotes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return CsvCharacterOf(c).needsQuotes; });
}

void AppendCsvField(std::string& out, std::string_view prefix, std::string_view text) {
  if (!NeedsQuotes(text)) {
    if (!prefix.empty()) out.append(prefix);
    out.append(text);
    return;
  }
  out += '"';
  out += prefix;
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A cell as a CSV file holds it: a text that a spreadsheet would take for a
// formula gets a leading apostrophe, which spreadsheet programs read as
// "this is text". A workbook holds its texts as texts already.
bool LooksLikeAFormula(const Cell& cell) {
  return !cell.plain && !cell.number && !cell.text.empty() && CsvCharacterOf(cell.text.front()).startsFormula;
}

void AppendCsvCell(std::string& out, const Cell& cell) {
  AppendCsvField(out, LooksLikeAFormula(cell) ? "'" : "", cell.text);
}

// A row of cells and its line end: a row where no cell needs quotes, nearly
// every one, is measured first and copied into its room at once.
void AppendCsvRow(std::string& out, const std::vector<Cell>& cells) {
  std::size_t length = cells.size() + 1;  // the commas between the cells and the line end
  for (const Cell& cell : cells) {
    if (!cell.plain && NeedsQuotes(cell.text)) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        AppendCsvCell(out, cells[i]);
      }
      out += "\r\n";
      return;
    }
    length += cell.text.size() + LooksLikeAFormula(cell);
  }
  const std::size_t start = out.size();
  out.resize(start + length);
  char* at = out.data() + start;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) *at++ = ',';
    if (LooksLikeAFormula(cells[i])) *at++ = '\'';
    at += cells[i].text.copy(at, cells[i].text.size());
  }
  *at++ = '\r';
  *at = '\n';
}

void AppendCsvHeader(std::string& out, const std::vector<std::string>& headers) {
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvField(out, "", headers[i]);
  }
  out += "\r\n";
}

// The cell put into `value`, whose text keeps its room from row to row.
void PutWorkbookCell(const Cell& cell, xls::CellValue& value) {
  if (cell.text.empty()) {
    value.kind = xls::CellKind::Empty;
  } else if (cell.number) {
    value.kind = xls::CellKind::Number;
    value.number = cell.value;
  } else {
    value.kind = xls::CellKind::Text;
    value.text.assign(cell.text);
  }
}

std::string Described(const std::filesystem::path& file) { return "结果文件“" + file.string() + "”"; }

// The 剖面 sheet, a row per profile: its figures with the decimals of the
// results they come from (-1: a text).
constexpr char kProfileSheetName[] = "剖面";
struct ProfileColumn {
  const char* header;
  int decimals;
};
constexpr ProfileColumn kProfileColumns[] = {
    {"剖面", -1},
    {"层数", 0},
    {"深度范围", -1},
    {"K (%) 厚度加权平均", calc::kPorosityDecimals},
    {"u (mm/min) 串联", calc::kPermeabilityDecimals},
    {"最不透水层", -1},
    {"说明", -1},
};
constexpr std::size_t kProfileColumnCount = std::size(kProfileColumns);

std::vector<std::string> ProfileHeaders() {
  std::vector<std::string> headers;
  for (const ProfileColumn& column : kProfileColumns) headers.push_back(column.header);
  return headers;
}

// A profile's cells, their texts kept in `texts`: a figure shows the
// decimals of its column, and is the number that text reads as.
std::vector<Cell> ProfileCells(const ProfileRow& profile, std::array<std::string, kProfileColumnCount>& texts) {
  const calc::ProfileFigures& figures = profile.figures;
  std::array<double, kProfileColumnCount> numbers{};
  const auto figure = [&](std::size_t column, std::optional<double> value) {
    if (value) numbers[column] = base::AppendFixedAndRead(texts[column], *value, kProfileColumns[column].decimals);
  };
  texts = {profile.name, std::to_string(figures.layers), figures.depthRange, "", "", figures.leastPermeable,
           figures.why};
  numbers[1] = static_cast<double>(figures.layers);
  figure(3, figures.porosity);
  figure(4, figures.permeability);
  std::vector<Cell> cells;
  for (std::size_t c = 0; c < kProfileColumnCount; ++c) {
    const bool number = kProfileColumns[c].decimals >= 0;
    cells.push_back({texts[c], number, numbers[c], -1, number});
  }
  return cells;
}

// The 剖面 sheet into a workbook's table: each row, and the columns as
// wide as their widest text.
template <typename Table>
void AddProfileRows(Table& table, const std::vector<ProfileRow>& profiles) {
  std::vector<std::size_t> widths;
  for (const ProfileColumn& column : kProfileColumns) widths.push_back(xls::ShownWidth(column.header));
  std::array<std::string, kProfileColumnCount> texts;
  xls::Row row(kProfileColumnCount);
  for (const ProfileRow& profile : profiles) {
    const std::vector<Cell> cells = ProfileCells(profile, texts);
    for (std::size_t c = 0; c < kProfileColumnCount; ++c) {
      PutWorkbookCell(cells[c], row[c]);
      widths[c] = std::max(widths[c], xls::ShownWidth(cells[c].text));
    }
    table.AddRow(row);
  }
  table.End(widths);
}

xls::Row ProfileHeaderRow() {
  xls::Row header;
  for (const std::string& text : ProfileHeaders()) header.push_back(xls::CellValue::Text(text));
  return header;
}

std::vector<std::string> ProfileFormats() {
  std::vector<std::string> formats;
  for (const ProfileColumn& column : kProfileColumns) {
    formats.push_back(column.decimals < 0 ? "" : NumberFormatWithDecimals(column.decimals));
  }
  return formats;
}

}  // namespace

// The results file's rows as they are made, in the file's form.
class ResultsWriter::Rows {
 public:
  Rows(const SampleTable& samples, bool readNumbers, bool uncertainty)
      : cells(samples, readNumbers, uncertainty) {}
  virtual ~Rows() = default;
  virtual void Add(const std::vector<Cell>& rowCells) = 0;
  // The results, and the profiles' figures when the samples name profiles.
  virtual void Write(const std::filesystem::path& file, const std::vector<ProfileRow>& profiles) = 0;

  RowCells cells;
};

namespace {

// The results sheet, in a workbook of either form: columns as wide as their
// widest text, the header row and the sample's name kept in view, and
// printed one page wide with the header on every page. A failure of the
// workbook is told when it is written, as though it were made whole then.
class SheetRows : public ResultsWriter::Rows {
 public:
  SheetRows(const SampleTable& samples, bool uncertainty) : Rows(samples, true, uncertainty) {
    for (const ResultColumn& column : ResultColumns(samples, uncertainty)) {
      header_.push_back(xls::CellValue::Text(column.header));
      columnFormats_.push_back(column.numberFormat);
      widths_.push_back(xls::ShownWidth(column.header));
    }
    lastMeasured_.resize(widths_.size());
  }

  void Add(const std::vector<Cell>& rowCells) final {
    row_.resize(rowCells.size());
    formats_.resize(rowCells.size());
    for (std::size_t c = 0; c < rowCells.size(); ++c) {
      const Cell& cell = rowCells[c];
      PutWorkbookCell(cell, row_[c]);
      // Mostly the format of the row before, which stays.
      const std::string_view format = cell.typedDecimals < 0 ? std::string_view() : TypedFormat(cell.typedDecimals);
      if (formats_[c] != format) formats_[c] = format;
      // No text is shown wider than its bytes (a character is at most two
      // wide, and one that wide takes two bytes or more): a text no longer
      // than its column is wide cannot widen it, and is not measured.
      if (cell.text.size() > widths_[c]) widths_[c] = std::max(widths_[c], ShownWidthIn(c, cell.text));
    }
    if (failure_) return;
    failure_ = PutRow(row_, formats_);
  }

  void Write(const std::filesystem::path& file, const std::vector<ProfileRow>& profiles) final {
    if (failure_) throw BatchFailure(*failure_);
    Finish(file, std::move(widths_), profiles);
  }

 protected:
  static constexpr xls::SheetLook kLook{{}, true, true};

  // Each gives the failure's message, or nothing.
  virtual std::optional<std::string> PutRow(const xls::Row& row, const std::vector<std::string>& formats) = 0;
  // Throws BatchFailure.
  virtual void Finish(const std::filesystem::path& file, std::vector<std::size_t> widths,
                      const std::vector<ProfileRow>& profiles) = 0;

  xls::Row header_;
  std::vector<std::string> columnFormats_;
  std::optional<std::string> failure_;

 private:
  // A text's width in its column. A column mostly repeats the text of the
  // row before (the hint, a class): the last text measured in each column
  // is kept with its width, which depends on the text alone.
  std::size_t ShownWidthIn(std::size_t column, std::string_view text) {
    Measured& last = lastMeasured_[column];
    if (last.text != text) {
      last.text.assign(text);
      last.width = xls::ShownWidth(text);
    }
    return last.width;
  }

  // The number format of a number typed with that many decimals, made
  // once for each count.
  const std::string& TypedFormat(int decimals) {
    const auto index = static_cast<std::size_t>(decimals);
    if (typedFormats_.size() <= index) typedFormats_.resize(index + 1);
    if (typedFormats_[index].empty()) typedFormats_[index] = NumberFormatWithDecimals(decimals);
    return typedFormats_[index];
  }

  std::vector<std::size_t> widths_;
  struct Measured {
    std::string text;
    std::size_t width = 0;
  };
  std::vector<Measured> lastMeasured_;  // per column
  xls::Row row_;
  std::vector<std::string> formats_;
  std::vector<std::string> typedFormats_;  // by decimals
};

std::string WorkbookFailureText(const xls::FormatError& failure) {
  return std::string("无法生成结果工作簿：") + failure.what() + "。";
}

// An Excel 97-2003 workbook.
class WorkbookRows : public SheetRows {
 public:
  WorkbookRows(const SampleTable& samples, bool uncertainty)
      : SheetRows(samples, uncertainty), book_(xls::Workbook::New()) {
    try {
      table_.emplace(book_.BeginTable(kSheetName, header_, columnFormats_, kLook));
    } catch (const xls::FormatError& failure) {
      failure_ = WorkbookFailureText(failure);
    }
  }

 private:
  std::optional<std::string> PutRow(const xls::Row& row, const std::vector<std::string>& formats) override {
    try {
      table_->AddRow(row, formats);
      return std::nullopt;
    } catch (const xls::FormatError& failure) {
      return WorkbookFailureText(failure);
    }
  }

  void Finish(const std::filesystem::path& file, std::vector<std::size_t> widths,
              const std::vector<ProfileRow>& profiles) override {
    try {
      table_->End(std::move(widths));
      if (!profiles.empty()) {
        xls::Workbook::TableWriter sheet = book_.BeginTable(kProfileSheetName, ProfileHeaderRow(), ProfileFormats(), kLook);
        AddProfileRows(sheet, profiles);
      }
      ReplaceFileAtomically(file, [this](int fd) { return book_.WriteTo(fd); }, Described(file));
    } catch (const xls::FormatError& failure) {
      throw BatchFailure(WorkbookFailureText(failure));
    }
  }

  xls::Workbook book_;
  std::optional<xls::Workbook::TableWriter> table_;
};

// An Excel 2007+ workbook, for results longer than an .xls sheet holds.
class XlsxRows : public SheetRows {
 public:
  XlsxRows(const SampleTable& samples, bool uncertainty) : SheetRows(samples, uncertainty) {
    try {
      book_.emplace(kSheetName, header_, columnFormats_, kLook);
    } catch (const xlsx::WriteFailure& failure) {
      failure_ = failure.what();
    }
  }

 private:
  std::optional<std::string> PutRow(const xls::Row& row, const std::vector<std::string>& formats) override {
    try {
      book_->AddRow(row, formats);
      return std::nullopt;
    } catch (const xlsx::WriteFailure& failure) {
      return failure.what();
    }
  }

  void Finish(const std::filesystem::path& file, std::vector<std::size_t> widths,
              const std::vector<ProfileRow>& profiles) override {
    try {
      book_->End(widths);
      if (!profiles.empty()) {
        book_->NextTable(kProfileSheetName, ProfileHeaderRow(), ProfileFormats(), kLook);
        AddProfileRows(*book_, profiles);
      }
      ReplaceFileAtomically(file, [this](int fd) { return book_->WriteTo(fd); }, Described(file));
    } catch (const xlsx::WriteFailure& failure) {
      throw BatchFailure(failure.what());
    }
  }

  std::optional<xlsx::TableBook> book_;
};

// UTF-8 with a byte order mark, so that spreadsheet programs take it as
// UTF-8; streamed to the temporary file in pieces of about a mebibyte as
// the rows come, so that the results are never held.
class CsvRows : public ResultsWriter::Rows {
 public:
  CsvRows(const std::filesystem::path& file, const SampleTable& samples, bool uncertainty)
      : Rows(samples, false, uncertainty), file_(file, Described(file)) {
    piece_.reserve(2 * kPieceBytes);
    piece_ += "\xEF\xBB\xBF";
    AppendCsvHeader(piece_, ResultHeaders(samples, uncertainty));
  }

  void Add(const std::vector<Cell>& rowCells) override {
    AppendCsvRow(piece_, rowCells);
    if (piece_.size() >= kPieceBytes) PassOnPiece();
  }

  // The file is the one the rows began with; the profiles go beside it.
  void Write(const std::filesystem::path& file, const std::vector<ProfileRow>& profiles) override {
    PassOnPiece();
    file_.Finish();
    if (profiles.empty()) return;
    std::string text = "\xEF\xBB\xBF";
    AppendCsvHeader(text, ProfileHeaders());
    std::array<std::string, kProfileColumnCount> texts;
    for (const ProfileRow& profile : profiles) AppendCsvRow(text, ProfileCells(profile, texts));
    const std::filesystem::path beside = ProfilesCsvPath(file);
    ReplaceFileAtomically(beside, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                          Described(beside));
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  void PassOnPiece() {
    file_.Write({reinterpret_cast<const std::uint8_t*>(piece_.data()), piece_.size()});
    piece_.clear();
  }

  StreamedReplacement file_;
  std::string piece_;
};

}  // namespace

bool IsCsvPath(const std::filesystem::path& file) {
  return base::EqualsIgnoringAsciiCase(file.extension().string(), ".csv");
}

std::filesystem::path ProfilesCsvPath(const std::filesystem::path& results) {
  std::filesystem::path beside = results;
  beside.replace_filename(results.stem().string() + "-剖面" + results.extension().string());
  return beside;
}

bool IsXlsxPath(const std::filesystem::path& file) {
  return base::EqualsIgnoringAsciiCase(file.extension().string(), ".xlsx");
}

std::optional<std::size_t> MostSamplesIn(const std::filesystem::path& results) {
  if (IsCsvPath(results)) return std::nullopt;
  return IsXlsxPath(results) ? kMaxXlsxSamples : kMaxWorkbookSamples;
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

std::vector<HeaderAndText> NonFiniteResults(const ChainTexts& texts, const ChainNumbers& numbers) {
  std::vector<HeaderAndText> bad;
  const auto check = [&](const char* header, const std::string& text, double number) {
    if (!std::isfinite(number)) bad.push_back({header, text});
  };
  for (const auto& column : kChainColumns) check(column.header, texts.*column.text, numbers.*column.number);
  if (texts.poreWater) {
    for (const auto& column : calc::kPoreWaterResults) {
      check(column.name, *texts.poreWater.*column.text, numbers.poreWater.*column.number);
    }
  }
  return bad;
}

ResultsWriter::ResultsWriter(std::filesystem::path file, const SampleTable& samples, Uncertainty uncertainty)
    : file_(std::move(file)) {
  const bool withUncertainty = uncertainty == Uncertainty::With;
  if (IsCsvPath(file_)) {
    rows_ = std::make_unique<CsvRows>(file_, samples, withUncertainty);
  } else if (IsXlsxPath(file_)) {
    rows_ = std::make_unique<XlsxRows>(samples, withUncertainty);
  } else {
    rows_ = std::make_unique<WorkbookRows>(samples, withUncertainty);
  }
}

ResultsWriter::~ResultsWriter() = default;

void ResultsWriter::Add(const SampleRow& row, const SampleResult& result) {
  rows_->Add(rows_->cells.Of(row, result));
}

void ResultsWriter::Write(const std::vector<ProfileRow>& profiles) {
  try {
    rows_->Write(file_, profiles);
  } catch (const CDBException& failure) {
    throw BatchFailure(failure.Message());
  }
}

void WriteResults(const std::filesystem::path& file, const SampleTable& samples,
                  const std::vector<SampleResult>& results) {
  ResultsWriter writer(file, samples);
  for (std::size_t i = 0; i < results.size(); ++i) writer.Add(samples.rows[i], results[i]);
  writer.Write();
}

}  // namespace batch
