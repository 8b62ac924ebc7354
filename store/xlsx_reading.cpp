// One sheet of an Excel 2007+ workbook.
#include "store/xlsx_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "base/text.h"
#include "store/xls_workbook.h"

namespace sheets {
namespace {

constexpr char kPackageRelationships[] = "_rels/.rels";

QStringView Name(const XmlEntry& xml) { return xml.Reader().name(); }

std::string Attribute(const XmlEntry& xml, const char* name) {
  return Utf8Of(xml.Reader().attributes().value(QLatin1StringView(name)));
}

// An attribute of the relationships' namespace ("r:id"), whichever prefix
// and namespace version the file gives it.
std::string RelationshipId(const XmlEntry& xml) {
  for (const QXmlStreamAttribute& attribute : xml.Reader().attributes()) {
    if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty()) return Utf8Of(attribute.value());
  }
  return {};
}

bool IsStart(QXmlStreamReader::TokenType token) { return token == QXmlStreamReader::StartElement; }
bool IsEnd(QXmlStreamReader::TokenType token) { return token == QXmlStreamReader::EndDocument; }

// A part's name from a relationship's target, relative to the folder of
// the part that names it ("worksheets/sheet1.xml" from xl/workbook.xml) or
// from the package's root ("/xl/worksheets/sheet1.xml").
std::string PartName(std::string_view from, std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  const std::size_t slash = from.rfind('/');
  std::string folder(slash == std::string_view::npos ? "" : from.substr(0, slash + 1));
  while (target.starts_with("../")) {
    target.remove_prefix(3);
    const std::size_t up = folder.empty() ? std::string::npos : folder.rfind('/', folder.size() - 2);
    folder.resize(up == std::string::npos ? 0 : up + 1);
  }
  return folder + std::string(target);
}

// The relationships file of a part: xl/_rels/workbook.xml.rels for xl/workbook.xml.
std::string RelationshipsOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
  return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

struct Relationship {
  std::string type;  // the last word of its type: "worksheet", "sharedStrings"
  std::string part;
};

std::map<std::string, Relationship> ReadRelationships(const ZipArchive& archive, std::string_view part) {
  std::map<std::string, Relationship> relationships;
  const std::string file = part.empty() ? kPackageRelationships : RelationshipsOf(part);
  if (!archive.Has(file)) return relationships;
  XmlEntry xml(archive, file);
  for (auto token = xml.Next(); !IsEnd(token); token = xml.Next()) {
    if (!IsStart(token) || Name(xml) != u"Relationship") continue;
    const std::string type = Attribute(xml, "Type");
    relationships[Attribute(xml, "Id")] = {type.substr(type.rfind('/') + 1), PartName(part, Attribute(xml, "Target"))};
  }
  return relationships;
}

std::string PartOfType(const std::map<std::string, Relationship>& relationships, std::string_view type) {
  for (const auto& [id, relationship] : relationships) {
    if (relationship.type == type) return relationship.part;
  }
  return {};
}

// A custom number format shows a date or a time when it has a date or time
// letter outside quoted text, brackets ("[Red]", "[$-804]") and escaped
// characters.
bool IsDateFormatCode(std::string_view code) {
  bool quoted = false;
  bool bracketed = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracketed) {
      bracketed = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracketed = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown, or spaced, as it is
    } else if (std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The built-in number formats that show dates and times.
bool IsDateFormatId(unsigned id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

unsigned NumberOf(const std::string& text) {
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Per cell style (a cell's "s"), whether its number format shows a date.
std::vector<bool> ReadDateStyles(const ZipArchive& archive, const std::string& part) {
  std::vector<bool> dateStyles;
  if (part.empty() || !archive.Has(part)) return dateStyles;
  std::map<unsigned, bool> customDates;
  XmlEntry xml(archive, part);
  bool inCellStyles = false;
  for (auto token = xml.Next(); !IsEnd(token); token = xml.Next()) {
    if (token == QXmlStreamReader::EndElement && Name(xml) == u"cellXfs") inCellStyles = false;
    if (!IsStart(token)) continue;
    if (Name(xml) == u"numFmt") {
      customDates[NumberOf(Attribute(xml, "numFmtId"))] = IsDateFormatCode(Attribute(xml, "formatCode"));
    } else if (Name(xml) == u"cellXfs") {
      inCellStyles = true;
    } else if (inCellStyles && Name(xml) == u"xf") {
      const unsigned id = NumberOf(Attribute(xml, "numFmtId"));
      const auto custom = customDates.find(id);
      dateStyles.push_back(custom != customDates.end() ? custom->second : IsDateFormatId(id));
      xml.SkipElement();
    }
  }
  return dateStyles;
}

// The text of a string item (<si>, <is>): its runs' <t> texts, without
// the phonetic runs (<rPh>) shown above East Asian text.
std::string ItemText(XmlEntry& xml) {
  QString text;
  for (int depth = 1; depth > 0;) {
    const auto token = xml.Next();
    if (IsStart(token)) {
      if (Name(xml) == u"t") {
        text += xml.ElementText();
      } else if (Name(xml) == u"rPh") {
        xml.SkipElement();
      } else {
        ++depth;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    } else if (IsEnd(token)) {
      break;
    }
  }
  return text.toStdString();
}

// The shared strings, end to end in one text.
class SharedStrings {
 public:
  void Read(const ZipArchive& archive, const std::string& part, const SheetLimits& limits) {
    if (part.empty() || !archive.Has(part)) return;
    XmlEntry xml(archive, part);
    for (auto token = xml.Next(); !IsEnd(token); token = xml.Next()) {
      if (!IsStart(token) || Name(xml) != u"si") continue;
      if (ends_.size() == limits.sharedStrings) {
        throw SheetError("工作簿的共享字符串多于 " + std::to_string(limits.sharedStrings) + " 个，不是样品工作簿");
      }
      texts_ += ItemText(xml);
      if (texts_.size() > limits.sharedStringBytes) {
        throw SheetError("工作簿的共享字符串超过 " + std::to_string(limits.sharedStringBytes >> 20) +
                         " MiB，不是样品工作簿");
      }
      ends_.push_back(texts_.size());
    }
  }

  std::string At(std::size_t index) const {
    if (index >= ends_.size()) throw SheetError("工作表引用了不存在的共享字符串（第 " + std::to_string(index) + " 个），工作簿已损坏");
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return texts_.substr(start, ends_[index] - start);
  }

 private:
  std::string texts_;
  std::vector<std::size_t> ends_;
};

struct Book {
  bool from1904 = false;
  std::string sheetPart;
  SharedStrings strings;
  std::vector<bool> dateStyles;
};

// The sheet's part and the workbook's date system, from the workbook part.
void ReadWorkbook(const ZipArchive& archive, const std::string& part, std::string_view sheetName,
                  const SheetLimits& limits, Book& book) {
  const std::map<std::string, Relationship> relationships = ReadRelationships(archive, part);
  std::vector<std::string> names;
  std::string sheetId;
  XmlEntry xml(archive, part);
  for (auto token = xml.Next(); !IsEnd(token); token = xml.Next()) {
    if (!IsStart(token)) continue;
    if (Name(xml) == u"workbookPr") {
      const std::string system = Attribute(xml, "date1904");
      book.from1904 = system == "1" || system == "true";
    } else if (Name(xml) == u"sheet") {
      names.push_back(Attribute(xml, "name"));
      const bool wanted = sheetName.empty() ? names.size() == 1 : xls::Workbook::SameSheetName(names.back(), sheetName);
      if (wanted && sheetId.empty()) sheetId = RelationshipId(xml);
    }
  }
  if (names.empty()) throw SheetError("工作簿中没有工作表");
  if (sheetId.empty()) {
    throw SheetError("工作簿中没有名为“" + std::string(sheetName) + "”的工作表；它有：" + base::Joined(names, "、"));
  }
  const auto sheet = relationships.find(sheetId);
  if (sheet == relationships.end()) throw SheetError("工作簿中找不到工作表的内容，工作簿已损坏");
  book.sheetPart = sheet->second.part;
  book.strings.Read(archive, PartOfType(relationships, "sharedStrings"), limits);
  book.dateStyles = ReadDateStyles(archive, PartOfType(relationships, "styles"));
}

std::optional<double> NumberIn(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A number cell: a date when its style's format shows one.
Cell NumberCell(const std::string& value, bool dated, bool from1904) {
  const std::optional<double> number = NumberIn(value);
  if (!number) return Cell::Text(value);
  if (dated) {
    if (const auto when = SerialDateTime(*number, from1904)) {
      return Cell::DateTime(*when, *number >= 0 && *number < 1);  // a time of day alone, in either system
    }
  }
  return Cell::Number(*number);
}

Cell CellOf(const std::string& type, bool hasValue, const std::string& value, bool hasFormula, bool dated,
            const Book& book) {
  if (type == "inlineStr") return value.empty() ? Cell{} : Cell::Text(value);
  if (type == "str" || type == "e") return value.empty() ? Cell{} : Cell::Text(value);
  // A formula the program that saved the file never computed: without a
  // value, or with an empty one, which is no number.
  if (!hasValue || value.empty()) return Cell::Of(hasFormula ? CellKind::Uncomputed : CellKind::Empty);
  if (type == "s") {
    const std::optional<double> index = NumberIn(value);
    if (!index || *index < 0) throw SheetError("工作表的共享字符串编号“" + value + "”不是编号，工作簿已损坏");
    return Cell::Text(book.strings.At(static_cast<std::size_t>(*index)));
  }
  if (type == "b") return Cell::Boolean(value == "1" || value == "true");
  if (type == "d") {
    if (const auto when = ParseIsoDateTime(value)) return Cell::DateTime(*when);
    return Cell::Text(value);
  }
  return NumberCell(value, dated, book.from1904);
}

// One <c>: its value, its kept text or its shared string's, and its
// formula, read to its end.
Cell ReadCell(XmlEntry& xml, const Book& book) {
  const std::string type = Attribute(xml, "t");
  const std::size_t style = NumberOf(Attribute(xml, "s"));
  const bool dated = style < book.dateStyles.size() && book.dateStyles[style];
  bool hasValue = false;
  bool hasFormula = false;
  std::string value;
  while (true) {
    const auto token = xml.Next();
    if (token == QXmlStreamReader::EndElement || IsEnd(token)) break;
    if (!IsStart(token)) continue;
    if (Name(xml) == u"v") {
      hasValue = true;
      value = Utf8Of(xml.ElementText());
    } else if (Name(xml) == u"is") {
      hasValue = true;
      value = ItemText(xml);
    } else {
      hasFormula = hasFormula || Name(xml) == u"f";
      xml.SkipElement();
    }
  }
  return CellOf(type, hasValue, value, hasFormula, dated, book);
}

std::optional<Merges::Range> RangeOf(std::string_view reference, const SheetLimits& limits) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = ParseCellReference(reference.substr(0, colon), limits);
  const auto last = ParseCellReference(reference.substr(colon + 1), limits);
  if (!first || !last || first->row > last->row || first->column > last->column) return std::nullopt;
  return Merges::Range{first->row, last->row, first->column, last->column};
}

// The merged ranges, which the sheet lists after its cells: read first, and
// only from a sheet that has them.
void ReadMerges(const ZipArchive& archive, const std::string& part, const SheetLimits& limits, Merges& merges) {
  if (!archive.Holds(part, "mergeCell")) return;
  XmlEntry xml(archive, part);
  for (auto token = xml.Next(); !IsEnd(token); token = xml.Next()) {
    if (!IsStart(token)) continue;
    if (Name(xml) == u"sheetData") {
      xml.SkipElement();
    } else if (Name(xml) == u"mergeCell") {
      if (const auto range = RangeOf(Attribute(xml, "ref"), limits)) merges.Add(*range);
    }
  }
}

void ReadRows(const ZipArchive& archive, const Book& book, const SheetLimits& limits, Merges& merges,
              const RowSink& sink) {
  CellBudget budget(limits.cells);
  XmlEntry xml(archive, book.sheetPart);
  Row cells;
  std::size_t nextRow = 0;
  std::size_t row = 0;
  std::size_t nextColumn = 0;
  for (auto token = xml.Next(); !IsEnd(token); token = xml.Next()) {
    if (token == QXmlStreamReader::EndElement && Name(xml) == u"row") {
      HandOn(row, cells, merges, budget, sink);
      nextRow = row + 1;
    }
    if (!IsStart(token)) continue;
    if (Name(xml) == u"row") {
      const std::string number = Attribute(xml, "r");
      row = number.empty() ? nextRow : NumberOf(number) - 1;
      if (row < nextRow || row >= limits.rows) throw SheetError("工作表的行号“" + number + "”不合次序或超出范围，工作簿已损坏");
      cells.clear();
      nextColumn = 0;
    } else if (Name(xml) == u"c") {
      const std::string reference = Attribute(xml, "r");
      std::size_t column = nextColumn;
      if (!reference.empty()) {
        const auto place = ParseCellReference(reference, limits);
        if (!place || place->row != row) throw SheetError("工作表的单元格引用“" + reference + "”不在它的行中，工作簿已损坏");
        column = place->column;
      }
      if (column >= limits.columns) throw SheetError("工作表超过 " + std::to_string(limits.columns) + " 列，工作簿已损坏");
      Cell cell = ReadCell(xml, book);
      nextColumn = column + 1;
      if (cell.kind == CellKind::Empty) continue;
      if (column >= cells.size()) {
        budget.Spend(column + 1 - cells.size());
        cells.resize(column + 1);
      }
      cells[column] = std::move(cell);
    } else if (Name(xml) == u"mergeCells") {
      xml.SkipElement();
    }
  }
}

}  // namespace

bool IsXlsxArchive(const ZipArchive& archive) { return archive.Has(kPackageRelationships); }

void ReadXlsxSheet(const ZipArchive& archive, std::string_view sheetName, const RowSink& sink,
                   const SheetLimits& limits) {
  const std::string workbook = PartOfType(ReadRelationships(archive, ""), "officeDocument");
  if (workbook.empty()) throw SheetError("工作簿中找不到它的工作簿部分，不是 .xlsx 工作簿");
  Book book;
  ReadWorkbook(archive, workbook, sheetName, limits, book);
  Merges merges(limits);
  ReadMerges(archive, book.sheetPart, limits, merges);
  ReadRows(archive, book, limits, merges, sink);
}

}  // namespace sheets
