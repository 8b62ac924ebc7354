// Reading a file of samples.
#include "batch/sample_reading.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "base/ascii.h"
#include "base/exception.h"
#include "base/text.h"
#include "calc/composition.h"
#include "store/file_access.h"
#include "store/xls_workbook.h"

namespace batch {

const std::array<ColumnNames, kColumnCount> kColumnNames = {{
    {"样品", "sample", "", false},
    {"土粒密度", "particle_density", "g/cm³", true},
    {"土壤容重", "bulk_density", "g/cm³", true},
    {calc::kClassLabels[0], "class1", "%", true},
    {calc::kClassLabels[1], "class2", "%", true},
    {calc::kClassLabels[2], "class3", "%", true},
    {calc::kClassLabels[3], "class4", "%", true},
    {calc::kClassLabels[4], "class5", "%", true},
    {calc::kClassLabels[5], "class6", "%", true},
    {calc::kClassLabels[6], "class7", "%", true},
    {calc::kClassLabels[7], "class8", "%", true},
    {calc::kClassLabels[8], "class9", "%", true},
    {"饱和持水量", "saturated_water", "", false},
}};

namespace {

constexpr std::array<std::uint8_t, 8> kCompoundSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                            0xA1, 0xB1, 0x1A, 0xE1};
// A zip archive, as newer workbooks (.xlsx, .ods) are.
constexpr std::array<std::uint8_t, 4> kZipSignature = {0x50, 0x4B, 0x03, 0x04};

template <std::size_t N>
bool StartsWith(const std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, N>& signature) {
  return bytes.size() >= N && std::equal(signature.begin(), signature.end(), bytes.begin());
}

struct ByteOrderMark {
  std::array<std::uint8_t, 3> bytes;
  std::size_t length;
  const char* encoding;
};
constexpr std::array<ByteOrderMark, 3> kByteOrderMarks = {{
    {{0xEF, 0xBB, 0xBF}, 3, "UTF-8"},
    {{0xFF, 0xFE, 0}, 2, "UTF-16LE"},
    {{0xFE, 0xFF, 0}, 2, "UTF-16BE"},
}};

// The bytes converted to UTF-8, or nothing when they are not valid text in
// that encoding. UTF-8 to UTF-8 checks the bytes.
std::optional<std::string> ConvertToUtf8(std::span<const std::uint8_t> bytes, const char* encoding) {
  iconv_t converter = iconv_open("UTF-8", encoding);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t inLeft = bytes.size();
  std::size_t done = 0;
  bool ok = true;
  while (inLeft > 0) {
    char* outAt = out.data() + done;
    std::size_t outLeft = out.size() - done;
    const std::size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    done = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno != E2BIG) {
      ok = false;  // an invalid or an incomplete sequence
      break;
    }
    out.resize(out.size() * 2);
  }
  iconv_close(converter);
  if (!ok) return std::nullopt;
  out.resize(done);
  return out;
}

// ---------------------------------------------------------------- header

std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found = text.find(from); found != std::string_view::npos;
       found = text.find(from, at)) {
    out.append(text.substr(at, found - at)).append(to);
    at = found + from.size();
  }
  return out.append(text.substr(at));
}

// A header text the way the names compare: without blanks and without a
// trailing unit in brackets ("土粒密度 (g/cm³)"), every kind of tilde as
// "~", ASCII letters in lower case.
std::string HeaderKey(std::string_view header) {
  std::string key = Replaced(header, "\u3000", "");
  key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '\t'; }),
            key.end());
  for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"(", ")"},
                                    {"（", "）"}}) {
    const std::size_t at = key.rfind(open);
    if (at != std::string::npos && at > 0 && key.ends_with(close)) key.resize(at);
  }
  key = Replaced(Replaced(key, "～", "~"), "〜", "~");
  return base::FoldAsciiCase(key);
}

std::optional<Column> ColumnOfHeader(std::string_view header) {
  const std::string key = HeaderKey(header);
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (key == HeaderKey(kColumnNames[c].chinese) || key == HeaderKey(kColumnNames[c].english)) {
      return static_cast<Column>(c);
    }
  }
  return std::nullopt;
}

std::string TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool IsBlank(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

// The rows of a sheet or a CSV file, as texts, each with its line.
struct RawRow {
  std::size_t line;
  std::vector<std::string> cells;
};

// The first non-blank row names the columns; the rows after it are the
// samples.
SampleTable TableOfRows(const std::vector<RawRow>& rows) {
  const auto header = std::find_if(rows.begin(), rows.end(),
                                   [](const RawRow& r) { return !IsBlank(r.cells); });
  if (header == rows.end()) throw BatchFailure("样品文件是空的：没有表头，也没有样品。");

  SampleTable table;
  std::array<std::size_t, kColumnCount> position{};
  for (std::size_t i = 0; i < header->cells.size(); ++i) {
    const std::string& name = header->cells[i];
    if (name.empty()) continue;
    const std::optional<Column> column = ColumnOfHeader(name);
    if (!column) {
      table.ignoredHeaders.push_back(name);
      continue;
    }
    if (table.present[*column]) {
      throw BatchFailure("样品文件的表头有两列“" + std::string(kColumnNames[*column].chinese) + "”。");
    }
    table.present[*column] = true;
    position[*column] = i;
  }
  std::vector<std::string> missing;
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (kColumnNames[c].required && !table.present[c]) missing.push_back(kColumnNames[c].chinese);
  }
  if (!missing.empty()) {
    std::string message = "样品文件的表头（第" + std::to_string(header->line) + "行）缺少这些列：" +
                          base::Joined(missing, "、") + "。";
    if (!table.ignoredHeaders.empty()) message += "无法识别的列：" + base::Joined(table.ignoredHeaders, "、") + "。";
    throw BatchFailure(message);
  }

  // Up to the header's last named column.
  const std::size_t namedWidth = static_cast<std::size_t>(
      std::find_if(header->cells.rbegin(), header->cells.rend(), [](const std::string& c) { return !c.empty(); })
          .base() -
      header->cells.begin());
  for (auto row = header + 1; row != rows.end(); ++row) {
    if (IsBlank(row->cells)) continue;
    SampleRow sample;
    sample.line = row->line;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (table.present[c] && position[c] < row->cells.size()) sample.cells[c] = row->cells[position[c]];
    }
    // Values beyond the header's last column mean the cells have shifted,
    // as an unquoted decimal comma shifts them.
    const auto extra = std::find_if(row->cells.begin() + static_cast<std::ptrdiff_t>(
                                        std::min(row->cells.size(), namedWidth)),
                                    row->cells.end(), [](const std::string& c) { return !c.empty(); });
    if (extra != row->cells.end()) {
      sample.problem = "这一行有表头以外的值“" + *extra + "”，各值可能错了位（例如小数点写成了逗号）";
    }
    table.rows.push_back(std::move(sample));
  }
  return table;
}

// ---------------------------------------------------------------- CSV

// The separator the header uses most outside quotes: comma, semicolon or
// tab (comma when it has none of them).
char DetectSeparator(std::string_view text) {
  std::array<std::size_t, 3> counts{};
  constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (counts != std::array<std::size_t, 3>{}) break;  // a blank line does not decide
      continue;
    }
    for (std::size_t i = 0; i < kSeparators.size(); ++i) counts[i] += (c == kSeparators[i]);
  }
  const std::size_t best = static_cast<std::size_t>(
      std::max_element(counts.begin(), counts.end()) - counts.begin());
  return kSeparators[best];
}

// Records of a CSV text: fields in double quotes may hold separators,
// line breaks and doubled quotes; blanks around a field are dropped.
std::vector<RawRow> CsvRows(std::string_view text, char separator) {
  std::vector<RawRow> rows;
  std::size_t line = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    RawRow row{line, {}};
    std::string field;
    bool wasQuoted = false;
    bool endOfRecord = false;
    while (!endOfRecord) {
      if (at >= text.size()) break;
      const char c = text[at];
      if (c == '"' && TrimBlanks(field).empty() && !wasQuoted) {
        const std::size_t quoteLine = line;
        field.clear();
        wasQuoted = true;
        ++at;
        while (true) {
          if (at >= text.size()) {
            throw BatchFailure("样品文件第" + std::to_string(quoteLine) + "行的引号没有结束。");
          }
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (text[at] == '\n') ++line;
          field += text[at++];
        }
        continue;
      }
      if (c == separator) {
        row.cells.push_back(wasQuoted ? field : TrimBlanks(field));
        field.clear();
        wasQuoted = false;
        ++at;
        continue;
      }
      if (c == '\r' || c == '\n') {
        at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        ++line;
        endOfRecord = true;
        continue;
      }
      field += c;
      ++at;
    }
    row.cells.push_back(wasQuoted ? field : TrimBlanks(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---------------------------------------------------------------- sheets

// A number cell as a person would type it: the shortest decimal that reads
// back as the same double, never in exponent form.
std::string NumberText(double value) {
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

std::vector<RawRow> SheetRows(std::span<const std::uint8_t> bytes) {
  const xls::Workbook book = xls::Workbook::Parse(bytes);
  const std::vector<std::string> names = book.SheetNames();
  if (names.empty()) throw BatchFailure("样品工作簿中没有工作表。");
  std::vector<RawRow> rows;
  std::size_t line = 1;
  for (const xls::Row& sheetRow : book.ReadSheet(names.front())) {
    RawRow row{line++, {}};
    for (const xls::CellValue& cell : sheetRow) {
      switch (cell.kind) {
        case xls::CellKind::Empty: row.cells.emplace_back(); break;
        case xls::CellKind::Text: row.cells.push_back(TrimBlanks(cell.text)); break;
        case xls::CellKind::Number: row.cells.push_back(NumberText(cell.number)); break;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::string DecodeSamplesText(std::span<const std::uint8_t> bytes) {
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (bytes.size() >= mark.length && std::equal(mark.bytes.begin(), mark.bytes.begin() + mark.length,
                                                  bytes.begin())) {
      if (auto text = ConvertToUtf8(bytes.subspan(mark.length), mark.encoding)) return *text;
      throw BatchFailure(std::string("样品文件以 ") + mark.encoding + " 的字节顺序标记开头，但内容不是有效的 " +
                         mark.encoding + " 文本。");
    }
  }
  if (auto text = ConvertToUtf8(bytes, "UTF-8")) return *text;
  if (auto text = ConvertToUtf8(bytes, "GB18030")) return *text;
  throw BatchFailure("无法识别样品文件的编码：它既不是 UTF-8，也不是 GB18030 文本。");
}

SampleTable ParseCsvSamples(std::string_view text) {
  // Spreadsheet programs may name the separator in a first line "sep=;".
  if (text.starts_with("sep=") && text.size() > 4) {
    const char separator = text[4];
    // From the line break on, so that the lines keep their numbers.
    return TableOfRows(CsvRows(text.substr(std::min(text.find('\n'), text.size())), separator));
  }
  return TableOfRows(CsvRows(text, DetectSeparator(text)));
}

SampleTable ReadSamples(const std::filesystem::path& file) {
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = ReadFileIfExists(file);
  } catch (const CDBException& failure) {
    throw BatchFailure(failure.Message());
  }
  if (!bytes) throw BatchFailure("样品文件“" + file.string() + "”不存在。");
  if (StartsWith(*bytes, kZipSignature)) {
    throw BatchFailure("样品文件“" + file.string() +
                       "”是较新格式的工作簿（.xlsx 或 .ods）；请另存为 Excel 97-2003 工作簿（.xls）或 CSV。");
  }
  if (StartsWith(*bytes, kCompoundSignature)) {
    try {
      return TableOfRows(SheetRows(*bytes));
    } catch (const xls::FormatError& failure) {
      throw BatchFailure("无法读取样品工作簿“" + file.string() + "”：" + failure.what() + "。");
    }
  }
  return ParseCsvSamples(DecodeSamplesText(*bytes));
}

}  // namespace batch
