// Reading a file of samples.
#include "batch/sample_reading.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>

#include "base/ascii.h"
#include "base/exception.h"
#include "base/text.h"
#include "base/utf8.h"
#include "calc/composition.h"
#include "calc/sample_details.h"
#include "store/file_access.h"
#include "store/sheet_archive.h"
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
    {"剖面", "profile", "", false},
    {"层次", "horizon", "", false},
    {"上界深度", "top_depth", "cm", false},
    {"下界深度", "bottom_depth", "cm", false},
    {"采样日期", "sampling_date", "", false},
    {"操作者", "operator", "", false},
    {"备注", "remark", "", false},
    // The same units as the inputs they qualify: a class's in percentage points.
    {"土粒密度不确定度", "u_particle_density", "g/cm³", false},
    {"土壤容重不确定度", "u_bulk_density", "g/cm³", false},
    {"机械组成不确定度", "u_composition", "百分点", false},
}};

SampleCells::SampleCells(const std::array<std::string_view, kColumnCount>& texts) {
  std::size_t length = 0;
  for (std::string_view text : texts) length += text.size();
  // A samples file is far smaller; its texts are never longer.
  if (length > std::numeric_limits<std::uint32_t>::max()) throw BatchFailure("样品文件的一行太长，不是样品表。");
  texts_.resize(length);
  std::size_t end = 0;
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    texts[c].copy(texts_.data() + end, texts[c].size());
    end += texts[c].size();
    ends_[c] = static_cast<std::uint32_t>(end);
  }
}

void SampleCells::Set(std::size_t column, std::string_view text) {
  std::array<std::string_view, kColumnCount> texts;
  for (std::size_t c = 0; c < kColumnCount; ++c) texts[c] = c == column ? text : (*this)[c];
  *this = SampleCells(texts);
}

bool operator==(const SampleCells& cells, const std::array<std::string, kColumnCount>& texts) {
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (cells[c] != texts[c]) return false;
  }
  return true;
}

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
// that encoding.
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
  out.shrink_to_fit();
  return out;
}

// The bytes as a text when they are UTF-8 as the project's one decoder reads
// it (iconv lets five-byte forms and values beyond U+10FFFF through).
std::optional<std::string> CheckedUtf8(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t i = 0; i < text.size();) {
    // ASCII, nearly every byte of a samples file, without the decoder's call.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = base::DecodeUtf8(text, i).length;
    if (length == 0) return std::nullopt;
    i += length;
  }
  return std::string(text);
}

std::optional<std::string> TextIn(std::span<const std::uint8_t> bytes, const char* encoding) {
  if (std::string_view(encoding) == "UTF-8") return CheckedUtf8(bytes);
  return ConvertToUtf8(bytes, encoding);
}

std::string DecodedText(std::span<const std::uint8_t> bytes) {
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (bytes.size() >= mark.length && std::equal(mark.bytes.begin(), mark.bytes.begin() + mark.length,
                                                  bytes.begin())) {
      if (auto text = TextIn(bytes.subspan(mark.length), mark.encoding)) return std::move(*text);
      throw BatchFailure(std::string("样品文件以 ") + mark.encoding + " 的字节顺序标记开头，但内容不是有效的 " +
                         mark.encoding + " 文本。");
    }
  }
  for (const char* encoding : {"UTF-8", "GB18030"}) {
    if (auto text = TextIn(bytes, encoding)) return std::move(*text);
  }
  throw BatchFailure("无法识别样品文件的编码：它既不是 UTF-8，也不是 GB18030 文本。");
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

// The compared forms of each column's Chinese and English names.
const std::array<std::array<std::string, 2>, kColumnCount>& ColumnKeys() {
  static const auto keys = [] {
    std::array<std::array<std::string, 2>, kColumnCount> k;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      k[c] = {HeaderKey(kColumnNames[c].chinese), HeaderKey(kColumnNames[c].english)};
    }
    return k;
  }();
  return keys;
}

std::optional<Column> ColumnOfHeader(std::string_view header) {
  const std::string key = HeaderKey(header);
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (key == ColumnKeys()[c][0] || key == ColumnKeys()[c][1]) return static_cast<Column>(c);
  }
  return std::nullopt;
}

bool IsBlankCharacter(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && IsBlankCharacter(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsBlankCharacter(text.front())) text.remove_prefix(1);
  return text;
}

// In place, so that a huge field is not copied.
std::string TrimBlanks(std::string text) {
  while (!text.empty() && IsBlankCharacter(text.back())) text.pop_back();
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlankCharacter);
  text.erase(text.begin(), first);
  return text;
}

bool IsBlank(const std::vector<std::string_view>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](std::string_view c) { return c.empty(); });
}

// The table, built as the rows of a sheet or a CSV file are read, one at a
// time, each sample's texts copied into its row: the first non-blank row
// names the columns; the rows after it are the samples.
class TableBuilder {
 public:
  explicit TableBuilder(std::size_t maxRows) : maxRows_(maxRows) {}

  // One row, which starts on `line`, and what reading it noted.
  void Add(std::size_t line, const std::vector<std::string_view>& cells, std::string_view note = {}) {
    if (IsBlank(cells)) return;
    if (haveHeader_) {
      AddSample(line, cells, note);
    } else {
      ReadHeader(line, cells);
    }
  }

  // Where the header puts a column; none before the header or when it
  // names no such column.
  std::optional<std::size_t> PositionOf(Column column) const {
    if (!haveHeader_ || !table_.present[column]) return std::nullopt;
    return position_[column];
  }

  SampleTable Finish() {
    if (!haveHeader_) throw BatchFailure("样品文件是空的：没有表头，也没有样品。");
    return std::move(table_);
  }

 private:
  void ReadHeader(std::size_t line, const std::vector<std::string_view>& cells) {
    haveHeader_ = true;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].empty()) continue;
      namedWidth_ = i + 1;
      const std::optional<Column> column = ColumnOfHeader(cells[i]);
      if (!column) {
        table_.ignoredHeaders.emplace_back(cells[i]);
        continue;
      }
      if (table_.present[*column]) {
        throw BatchFailure("样品文件的表头有两列“" + std::string(kColumnNames[*column].chinese) + "”。");
      }
      table_.present[*column] = true;
      position_[*column] = i;
    }
    std::vector<std::string> missing;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (kColumnNames[c].required && !table_.present[c]) missing.push_back(kColumnNames[c].chinese);
    }
    if (missing.empty()) return;
    std::string message = "样品文件的表头（第" + std::to_string(line) + "行）缺少这些列：" +
                          base::Joined(missing, "、") + "。";
    if (!table_.ignoredHeaders.empty()) message += "无法识别的列：" + base::ListedValues(table_.ignoredHeaders) + "。";
    throw BatchFailure(message);
  }

  void AddSample(std::size_t line, const std::vector<std::string_view>& cells, std::string_view note) {
    if (table_.rows.size() == maxRows_) {
      throw BatchFailure("样品文件的样品多于 " + std::to_string(maxRows_) + " 行（第" + std::to_string(line) +
                         "行已超出），超过了一次可以计算的数目；请把样品分成几个文件。");
    }
    SampleRow sample;
    sample.line = line;
    sample.note = note;
    std::array<std::string_view, kColumnCount> texts;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (table_.present[c] && position_[c] < cells.size()) texts[c] = cells[position_[c]];
    }
    sample.cells = SampleCells(texts);
    // Values beyond the header's last column mean the cells have shifted,
    // as an unquoted decimal comma shifts them.
    const auto extra = std::find_if(cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells.size(), namedWidth_)),
                                    cells.end(), [](std::string_view c) { return !c.empty(); });
    if (extra != cells.end()) {
      sample.problem = "这一行有表头以外的值“" + base::ShownText(*extra) + "”，各值可能错了位（例如小数点写成了逗号）";
    }
    table_.rows.push_back(std::move(sample));
  }

  std::size_t maxRows_;
  bool haveHeader_ = false;
  std::array<std::size_t, kColumnCount> position_{};
  std::size_t namedWidth_ = 0;  // up to the header's last named column
  SampleTable table_;
};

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

// The length of the line end at text[at] (CR, LF or CR LF), 0 when there is none.
std::size_t LineEndAt(std::string_view text, std::size_t at) {
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// Where a CSV text is being read, and the line that is.
struct CsvPlace {
  std::size_t at = 0;
  std::size_t line = 1;
};

// A field read character by character from its start: one in double
// quotes may hold separators, line breaks and doubled quotes; blanks
// around a field are dropped, and kept inside its quotes. Leaves `place`
// past the separator or the line end behind the field, and tells whether
// that ended the row.
std::string FieldByCharacter(std::string_view text, char separator, CsvPlace& place, bool& rowEnded) {
  std::string field;
  bool wasQuoted = false;
  bool blankSoFar = true;  // the field holds only blanks so far: a quote opens a quoted field
  const auto ended = [&] { return wasQuoted ? std::move(field) : TrimBlanks(std::move(field)); };
  std::size_t& at = place.at;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"' && blankSoFar && !wasQuoted) {
      const std::size_t quoteLine = place.line;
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
        const std::size_t lineEnd = LineEndAt(text, at);
        place.line += lineEnd != 0;
        const std::size_t kept = std::max<std::size_t>(lineEnd, 1);
        field.append(text.substr(at, kept));
        at += kept;
      }
      continue;
    }
    if (c == separator) {
      ++at;
      return ended();
    }
    if (const std::size_t lineEnd = LineEndAt(text, at); lineEnd != 0) {
      at += lineEnd;
      ++place.line;
      rowEnded = true;
      return ended();
    }
    field += c;
    blankSoFar = blankSoFar && IsBlankCharacter(c);
    ++at;
  }
  rowEnded = true;
  return ended();
}

// Where a field without quotes that starts at `at` ends: at its separator,
// a line break or the end of the text; or at a quote, which makes it a
// field to read character by character.
std::size_t PlainFieldEnd(std::string_view text, std::size_t at, char separator) {
  while (at < text.size()) {
    const char c = text[at];
    if (c == separator || c == '"' || c == '\r' || c == '\n') break;
    ++at;
  }
  return at;
}

// Reads the records of a CSV text into the table, each field as
// FieldByCharacter reads it; a field without quotes, nearly every one, is
// taken as it lies in the text.
void ReadCsvRows(std::string_view text, char separator, std::size_t maxValues, TableBuilder& table) {
  CsvPlace place;
  std::vector<std::string_view> cells;  // kept from row to row, so that a row costs no allocation
  std::deque<std::string> madeFields;   // the row's fields that had quotes, where the cells see them
  while (place.at < text.size()) {
    const std::size_t rowLine = place.line;
    cells.clear();
    madeFields.clear();
    for (bool rowEnded = false; !rowEnded;) {
      std::string_view field;
      const std::size_t end = PlainFieldEnd(text, place.at, separator);
      if (end < text.size() && text[end] == '"') {
        field = madeFields.emplace_back(FieldByCharacter(text, separator, place, rowEnded));
      } else {
        field = TrimmedBlanks(text.substr(place.at, end - place.at));
        place.at = end;
        if (end == text.size()) {
          rowEnded = true;
        } else if (text[end] == separator) {
          ++place.at;
        } else {
          place.at += LineEndAt(text, end);
          ++place.line;
          rowEnded = true;
        }
      }
      if (cells.size() == maxValues) {
        throw BatchFailure("样品文件第" + std::to_string(rowLine) + "行的值多于 " + std::to_string(maxValues) +
                           " 个，不是样品表。");
      }
      cells.push_back(field);
    }
    table.Add(rowLine, cells);
  }
}

// A separator a "sep=" line may name: one ASCII character that is neither a
// quote nor a line break, so that no UTF-8 character is split.
bool IsNamableSeparator(char c) {
  return static_cast<unsigned char>(c) < 0x80 && c != '"' && c != '\r' && c != '\n';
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

// A date typed into a spreadsheet is a number of days, its time of day the
// fraction: as yyyy-mm-dd, counted as the 1900 date system counts. Nothing
// for a number that is no such day.
std::optional<std::string> SerialDateText(double serial) {
  if (!(serial >= 1)) return std::nullopt;
  const auto when = sheets::SerialDateTime(serial, false);
  if (!when) return std::nullopt;
  return calc::IsoDateText(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(*when)});
}

// A number cell as the samples' text: a date in the sampling date's column.
std::string NumberCellText(double value, bool inDateColumn) {
  if (inDateColumn) {
    if (auto date = SerialDateText(value)) return std::move(*date);
  }
  return NumberText(value);
}

// The sheet named of a workbook with these names, the first when none is.
std::string SheetToRead(const std::vector<std::string>& names, std::string_view sheet) {
  if (names.empty()) throw BatchFailure("样品工作簿中没有工作表。");
  if (sheet.empty()) return names.front();
  const auto found = std::find_if(names.begin(), names.end(),
                                  [sheet](const std::string& name) { return xls::Workbook::SameSheetName(name, sheet); });
  if (found == names.end()) {
    throw BatchFailure("样品工作簿中没有名为“" + std::string(sheet) + "”的工作表；它有：" + base::Joined(names, "、") + "。");
  }
  return *found;
}

SampleTable TableOfSheet(std::span<const std::uint8_t> bytes, std::string_view sheet) {
  const xls::Workbook book = xls::Workbook::Parse(bytes);
  TableBuilder table(kMaxSampleRows);
  std::deque<std::string> numberTexts;  // the row's numbers as texts, where the cells see them
  std::vector<std::string_view> cells;
  std::size_t line = 1;
  for (const xls::Row& sheetRow : book.ReadSheet(SheetToRead(book.SheetNames(), sheet))) {
    cells.clear();
    numberTexts.clear();
    const std::optional<std::size_t> dateAt = table.PositionOf(kSamplingDate);  // known once the header is read
    for (const xls::CellValue& cell : sheetRow) {
      switch (cell.kind) {
        case xls::CellKind::Empty: cells.emplace_back(); break;
        case xls::CellKind::Text: cells.push_back(TrimmedBlanks(cell.text)); break;
        case xls::CellKind::Number:
          cells.push_back(numberTexts.emplace_back(NumberCellText(cell.number, dateAt == cells.size())));
          break;
      }
    }
    table.Add(line++, cells);
  }
  return table.Finish();
}

// A date and time as ISO 8601 text: the day alone at midnight, the time of
// day alone for a time, and the day alone in the sampling date's column,
// which records days.
std::string DateTimeText(const sheets::Cell& cell, bool inDateColumn) {
  using namespace std::chrono;
  const sys_days day = floor<days>(cell.dateTime);
  const hh_mm_ss<seconds> time{cell.dateTime - day};
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  if (cell.timeOnly) return clock;
  const std::string date = calc::IsoDateText(year_month_day{day});
  if (inDateColumn || cell.dateTime == day) return date;
  return date + "T" + clock;
}

// A column's letters as the spreadsheet programs show them: A, Z, AA.
std::string ColumnLetters(std::size_t column) {
  std::string letters;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// A cell of a newer workbook as the samples' text.
std::string ArchiveCellText(const sheets::Cell& cell, bool inDateColumn) {
  switch (cell.kind) {
    case sheets::CellKind::Text: return std::string(TrimmedBlanks(cell.text));
    case sheets::CellKind::Number: return NumberText(cell.number);
    case sheets::CellKind::Boolean: return cell.number != 0 ? "TRUE" : "FALSE";
    case sheets::CellKind::DateTime: return DateTimeText(cell, inDateColumn);
    case sheets::CellKind::Empty:
    case sheets::CellKind::Uncomputed: break;
  }
  return {};
}

SampleTable TableOfArchive(std::span<const std::uint8_t> bytes, std::string_view sheet) {
  TableBuilder table(kMaxSampleRows);
  std::vector<std::string> texts;
  std::vector<std::string_view> cells;
  sheets::ReadArchiveSheet(bytes, sheet, [&](std::size_t line, const sheets::Row& row) {
    const std::optional<std::size_t> dateAt = table.PositionOf(kSamplingDate);  // known once the header is read
    texts.clear();
    std::vector<std::string> uncomputed;
    for (std::size_t c = 0; c < row.size(); ++c) {
      texts.push_back(ArchiveCellText(row[c], dateAt == c));
      if (row[c].kind == sheets::CellKind::Uncomputed) uncomputed.push_back(ColumnLetters(c) + std::to_string(line));
    }
    cells.assign(texts.begin(), texts.end());
    const std::string note = uncomputed.empty() ? "" : "单元格 " + base::Joined(uncomputed, "、") +
                                                           " 是没有保存计算结果的公式，按空白读取。";
    table.Add(line, cells, note);
  });
  return table.Finish();
}

}  // namespace

std::string DecodeSamplesText(std::span<const std::uint8_t> bytes) {
  std::string text = DecodedText(bytes);
  // No text file holds one; a UTF-16 file without its byte order mark is
  // full of them.
  if (text.find('\0') != std::string::npos) {
    throw BatchFailure("样品文件含有空字符（NUL），不是 CSV 文本；UTF-16 文本须以字节顺序标记开头。");
  }
  return text;
}

SampleTable ParseCsvSamples(std::string_view text, const SampleLimits& limits) {
  char separator = 0;
  // Spreadsheet programs may name the separator in a first line "sep=;".
  if (text.starts_with("sep=")) {
    const std::size_t lineEnd = std::min(text.find_first_of("\r\n"), text.size());
    if (lineEnd == 4 || !IsNamableSeparator(text[4])) {
      throw BatchFailure("样品文件的第一行“" + base::ShownText(text.substr(0, lineEnd)) +
                         "”没有指定可用的分隔符：应是一个 ASCII 字符，例如“sep=;”。");
    }
    separator = text[4];
    // From the line break on, so that the lines keep their numbers.
    text.remove_prefix(lineEnd);
  } else {
    separator = DetectSeparator(text);
  }
  TableBuilder table(limits.rows);
  ReadCsvRows(text, separator, limits.rowValues, table);
  return table.Finish();
}

SampleTable ReadSamples(const std::filesystem::path& file, std::string_view sheet) {
  const std::string described = "样品文件“" + file.string() + "”";
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = ReadFileIfExists(file, described, kMaxSamplesFileBytes);
  } catch (const CDBException& failure) {
    throw BatchFailure(failure.Message());
  }
  if (!bytes) throw BatchFailure(described + "不存在。");
  const std::string unreadable = "无法读取样品工作簿“" + file.string() + "”：";
  if (StartsWith(*bytes, kZipSignature)) {
    try {
      return TableOfArchive(*bytes, sheet);
    } catch (const sheets::SheetError& failure) {
      throw BatchFailure(unreadable + failure.Message() + "。");
    }
  }
  if (StartsWith(*bytes, kCompoundSignature)) {
    try {
      return TableOfSheet(*bytes, sheet);
    } catch (const xls::FormatError& failure) {
      if (sheets::IsEncryptedPackage(*bytes)) throw BatchFailure(unreadable + "工作簿有密码保护；请先在表格程序中去掉密码再另存。");
      throw BatchFailure(unreadable + failure.what() + "。");
    }
  }
  if (!sheet.empty()) throw BatchFailure(described + "是 CSV 文本，没有工作表可选；只有工作簿才能指定工作表。");
  const std::string text = DecodeSamplesText(*bytes);
  bytes.reset();  // the text is all that is read from here on
  return ParseCsvSamples(text);
}

}  // namespace batch
