// One sheet of an OpenDocument spreadsheet.
#include "store/ods_reading.h"

#include <charconv>
#include <cmath>

#include "base/text.h"
#include "store/xls_workbook.h"

namespace sheets {
namespace {

constexpr char kOffice[] = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr char kTable[] = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr char kText[] = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr char kSpreadsheetType[] = "application/vnd.oasis.opendocument.spreadsheet";

bool IsStart(QXmlStreamReader::TokenType token) { return token == QXmlStreamReader::StartElement; }
bool IsEnd(QXmlStreamReader::TokenType token) { return token == QXmlStreamReader::EndDocument; }

bool Is(const XmlEntry& xml, const char* space, const char* name) {
  return xml.Reader().namespaceUri() == QLatin1StringView(space) && xml.Reader().name() == QLatin1StringView(name);
}

std::string Attribute(const XmlEntry& xml, const char* space, const char* name) {
  return Utf8Of(xml.Reader().attributes().value(QLatin1StringView(space), QLatin1StringView(name)));
}

// A count an attribute gives ("number-columns-repeated"), 1 when it gives none.
std::size_t CountOf(const XmlEntry& xml, const char* name, const char* space = kTable) {
  const std::string text = Attribute(xml, space, name);
  std::size_t count = 1;
  if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), count);
  return std::max<std::size_t>(count, 1);
}

// A time of day as .ods keeps it: "PT14H30M00S", seconds perhaps with a fraction.
std::optional<std::chrono::seconds> ParseDuration(std::string_view text) {
  if (!text.starts_with("PT")) return std::nullopt;
  text.remove_prefix(2);
  double total = 0;
  for (const auto& [mark, seconds] : {std::pair{'H', 3600.0}, {'M', 60.0}, {'S', 1.0}}) {
    const std::size_t at = text.find(mark);
    if (at == std::string_view::npos) continue;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + at, value);
    if (error != std::errc() || end != text.data() + at) return std::nullopt;
    total += value * seconds;
    text.remove_prefix(at + 1);
  }
  if (!text.empty()) return std::nullopt;
  return std::chrono::seconds{std::llround(total)};
}

// The text of a paragraph, its spaces, tabs and line breaks kept, notes left out.
void AppendParagraph(XmlEntry& xml, QString& text) {
  for (int depth = 1; depth > 0;) {
    const auto token = xml.Next();
    if (token == QXmlStreamReader::Characters) {
      text += xml.Reader().text();
    } else if (IsStart(token)) {
      if (Is(xml, kText, "s")) {
        text += QString(static_cast<qsizetype>(std::min<std::size_t>(CountOf(xml, "c", kText), 1024)), u' ');
      } else if (Is(xml, kText, "tab")) {
        text += u'\t';
      } else if (Is(xml, kText, "line-break")) {
        text += u'\n';
      } else if (Is(xml, kOffice, "annotation") || Is(xml, kText, "note")) {
        xml.SkipElement();
        continue;
      }
      ++depth;
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    } else if (IsEnd(token)) {
      break;
    }
  }
}

std::optional<double> NumberIn(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A cell's value from its attributes, and its paragraphs for a text.
Cell ReadCell(XmlEntry& xml) {
  const std::string type = Attribute(xml, kOffice, "value-type");
  const bool formula = !Attribute(xml, kTable, "formula").empty();
  Cell cell;
  if (type == "float" || type == "percentage" || type == "currency") {
    const std::string value = Attribute(xml, kOffice, "value");
    if (const auto number = NumberIn(value)) cell = Cell::Number(*number);
  } else if (type == "boolean") {
    cell = Cell::Boolean(Attribute(xml, kOffice, "boolean-value") == "true");
  } else if (type == "date") {
    if (const auto when = ParseIsoDateTime(Attribute(xml, kOffice, "date-value"))) cell = Cell::DateTime(*when);
  } else if (type == "time") {
    if (const auto time = ParseDuration(Attribute(xml, kOffice, "time-value"))) {
      cell = Cell::DateTime(std::chrono::sys_seconds{*time}, true);
    }
  } else if (type.empty() && formula) {
    cell.kind = CellKind::Uncomputed;
  }
  QString text;
  bool paragraphs = false;
  while (true) {
    const auto token = xml.Next();
    if (token == QXmlStreamReader::EndElement || IsEnd(token)) break;
    if (!IsStart(token)) continue;
    if (Is(xml, kText, "p")) {
      if (paragraphs) text += u'\n';
      paragraphs = true;
      AppendParagraph(xml, text);
    } else {
      xml.SkipElement();
    }
  }
  if (type == "string" || (type.empty() && !formula && !text.isEmpty())) {
    const std::string value = Attribute(xml, kOffice, "string-value");
    cell = Cell::Text(value.empty() ? text.toStdString() : value);
    if (cell.text.empty()) cell.kind = CellKind::Empty;
  } else if (cell.kind == CellKind::Empty && !text.isEmpty()) {
    cell = Cell::Text(text.toStdString());  // a value the attributes do not give as their type says
  }
  return cell;
}

// The cells of one row, each repeated as often as it says, and the ranges
// its spanned cells start.
void ReadRow(XmlEntry& xml, std::size_t row, const SheetLimits& limits, CellBudget& budget, Merges& merges,
             Row& cells) {
  cells.clear();
  std::size_t column = 0;
  while (true) {
    const auto token = xml.Next();
    if (token == QXmlStreamReader::EndElement || IsEnd(token)) break;
    if (!IsStart(token)) continue;
    const bool covered = Is(xml, kTable, "covered-table-cell");
    if (!covered && !Is(xml, kTable, "table-cell")) {
      xml.SkipElement();
      continue;
    }
    const std::size_t repeated = CountOf(xml, "number-columns-repeated");
    const std::size_t spannedColumns = CountOf(xml, "number-columns-spanned");
    const std::size_t spannedRows = CountOf(xml, "number-rows-spanned");
    Cell cell = ReadCell(xml);
    if (covered) cell = {};  // the spanning cell's value fills it
    if (repeated > limits.columns || column + repeated > limits.columns) {
      // Programs fill a row out to their last column with empty cells.
      if (cell.kind == CellKind::Empty) break;
      throw SheetError("工作表的一行超过 " + std::to_string(limits.columns) + " 列，不是样品表");
    }
    if (spannedColumns > 1 || spannedRows > 1) {
      merges.Add({row, row + spannedRows - 1, column, column + std::min(spannedColumns, limits.columns) - 1});
    }
    if (cell.kind != CellKind::Empty) {
      budget.Spend(column + repeated - cells.size());
      cells.resize(column, Cell{});
      cells.insert(cells.end(), repeated, cell);
    }
    column += repeated;
  }
}

// The rows of a table, each repeated as often as it says: an empty row
// however often, since programs fill a sheet out to its last row with one.
void ReadTable(XmlEntry& xml, const SheetLimits& limits, const RowSink& sink) {
  CellBudget budget(limits.cells);
  Merges merges(limits);
  Row cells;
  std::size_t row = 0;
  for (int depth = 1; depth > 0;) {
    const auto token = xml.Next();
    if (token == QXmlStreamReader::EndElement) {
      --depth;
      continue;
    }
    if (IsEnd(token)) break;
    if (!IsStart(token)) continue;
    if (!Is(xml, kTable, "table-row")) {
      // Rows may lie in groups and header rows; columns and the rest are skipped.
      if (Is(xml, kTable, "table-row-group") || Is(xml, kTable, "table-header-rows") || Is(xml, kTable, "table-rows")) {
        ++depth;
      } else {
        xml.SkipElement();
      }
      continue;
    }
    const std::size_t repeated = CountOf(xml, "number-rows-repeated");
    ReadRow(xml, row, limits, budget, merges, cells);
    for (std::size_t i = 0; i < repeated && !cells.empty(); ++i) {
      if (row + i >= limits.rows) throw SheetError("工作表超过 " + std::to_string(limits.rows) + " 行，不是样品表");
      if (i > 0) budget.Spend(cells.size());  // the first was counted as it was read
      Row copy = cells;
      HandOn(row + i, copy, merges, budget, sink);
    }
    // An empty row matters only where a spanned cell reaches into it.
    if (cells.empty() && merges.Waiting()) {
      for (std::size_t i = 0; i < repeated && row + i < limits.rows; ++i) {
        Row none;
        HandOn(row + i, none, merges, budget, sink);
      }
    }
    row += repeated;
  }
}

}  // namespace

bool IsOdsArchive(const ZipArchive& archive) {
  return archive.Has("content.xml") && archive.Has("mimetype") && archive.Holds("mimetype", kSpreadsheetType);
}

void ReadOdsSheet(const ZipArchive& archive, std::string_view sheetName, const RowSink& sink,
                  const SheetLimits& limits) {
  XmlEntry xml(archive, "content.xml");
  std::vector<std::string> names;
  for (auto token = xml.Next(); !IsEnd(token); token = xml.Next()) {
    if (!IsStart(token) || !Is(xml, kTable, "table")) continue;
    names.push_back(Attribute(xml, kTable, "name"));
    const bool wanted = sheetName.empty() || xls::Workbook::SameSheetName(names.back(), sheetName);
    if (!wanted) {
      xml.SkipElement();
      continue;
    }
    ReadTable(xml, limits, sink);
    return;
  }
  if (names.empty()) throw SheetError("工作簿中没有工作表");
  throw SheetError("工作簿中没有名为“" + std::string(sheetName) + "”的工作表；它有：" + base::Joined(names, "、"));
}

}  // namespace sheets
