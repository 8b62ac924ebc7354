#include "store/xls_workbook.h"

#include <algorithm>
#include <numeric>

#include "store/xls/bytes.h"
#include "store/xls/compound.h"
#include "store/xls/globals.h"
#include "store/xls/text.h"
#include "store/xls/worksheet.h"

namespace xls {

namespace {

constexpr const char* kWorkbookStream = "Workbook";
constexpr const char* kBiff5Stream = "Book";
// Streams below 4096 bytes go to the mini stream, and freexl misreads a
// Workbook stream of up to 4096 bytes there; zeros after the last EOF keep
// it in full-size sectors, and every reader passes over them.
constexpr std::size_t kMinStreamSize = 4097;
constexpr std::size_t kMaxSheetName = 31;
// Excel's class id for a BIFF8 workbook, as stored on disk.
constexpr std::array<std::uint8_t, 16> kExcelClassId = {
    0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

const char* const kNotWorkbook = "文件不是 Excel 97-2003 工作簿";
const char* const kUnreferenced = "工作簿中含有无法安全保留的内容：工作簿流中有无法识别的数据";

bool SameName(const std::string& a, const char* b) {
  return EqualsIgnoringAsciiCase(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

struct Sheet {
  std::u16string name;
  bool worksheet = false;
  // Until the sheet is rewritten its bytes are left where they were read,
  // in the Workbook stream; a rewritten sheet holds its own.
  std::size_t readAt = 0;
  std::size_t readLength = 0;
  std::vector<std::uint8_t> rewritten;
};

// The substreams of the sheets must fill the stream behind the globals
// exactly, so that nothing is left behind when it is rewritten; only zero
// padding may follow them. They are walked in stream order, each from where
// the one before it ended, so that no byte is walked twice however many
// sheets claim the same place. Gives the length of each sheet's substream.
std::vector<std::size_t> SubstreamLengths(std::span<const std::uint8_t> stream,
                                          std::size_t globalsEnd,
                                          const std::vector<BoundSheet>& sheets) {
  std::vector<std::size_t> order(sheets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return sheets[a].position < sheets[b].position; });
  std::vector<std::size_t> lengths(sheets.size());
  std::size_t at = globalsEnd;
  for (std::size_t i : order) {
    if (sheets[i].position < globalsEnd) throw FormatError(kDamaged);
    if (sheets[i].position != at) throw FormatError(kUnreferenced);
    lengths[i] = SubstreamLength(stream, at);
    at += lengths[i];
  }
  if (!std::all_of(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.end(),
                   [](std::uint8_t b) { return b == 0; })) {
    throw FormatError(kUnreferenced);
  }
  return lengths;
}

std::u16string CheckedSheetName(std::string_view name) {
  std::u16string n = Utf8ToUtf16(name);
  bool badChar = std::any_of(n.begin(), n.end(), [](char16_t c) {
    return c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' ||
           c == u'\\' || c < 0x20;
  });
  if (n.empty() || n.size() > kMaxSheetName || badChar || n.front() == u'\'' || n.back() == u'\'') {
    throw FormatError("工作表名称 " + std::string(name) + " 无效");
  }
  return n;
}

}  // namespace

struct Workbook::Impl {
  CompoundEntry container;  // the Workbook stream's own data is left empty
  std::vector<std::uint8_t> stream;  // the Workbook stream as read
  Globals globals;
  std::vector<Sheet> sheets;  // in the order of their BOUNDSHEET records

  std::span<const std::uint8_t> Bytes(const Sheet& sheet) const {
    if (!sheet.rewritten.empty()) return sheet.rewritten;
    return std::span(stream).subspan(sheet.readAt, sheet.readLength);
  }
  // The stream position the INDEX file pointers of a sheet assume.
  static std::size_t BasePosition(const Sheet& sheet) {
    return sheet.rewritten.empty() ? sheet.readAt : 0;
  }

  std::size_t Find(std::string_view name) const {
    std::u16string wanted;
    try {
      wanted = Utf8ToUtf16(name);
    } catch (const FormatError&) {
      return sheets.size();
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      if (EqualsIgnoringAsciiCase(sheets[i].name, wanted)) return i;
    }
    return sheets.size();
  }

  const Sheet& Worksheet(std::string_view name) const {
    std::size_t i = Find(name);
    if (i == sheets.size()) throw FormatError("工作簿中没有工作表 " + std::string(name));
    if (!sheets[i].worksheet) throw FormatError("工作表 " + std::string(name) + " 不是普通工作表");
    return sheets[i];
  }

  CompoundEntry* WorkbookEntry() {
    for (CompoundEntry& e : container.children) {
      if (!e.storage && SameName(e.name, kWorkbookStream)) return &e;
    }
    return nullptr;
  }
};

Workbook::Workbook() : impl_(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook Workbook::New() {
  Workbook book;
  book.impl_->container.name = "Root Entry";
  book.impl_->container.storage = true;
  book.impl_->container.classId = kExcelClassId;
  CompoundEntry stream;
  stream.name = kWorkbookStream;
  book.impl_->container.children.push_back(std::move(stream));
  book.impl_->globals = NewGlobals();
  return book;
}

Workbook Workbook::Parse(std::span<const std::uint8_t> fileBytes) {
  if (fileBytes.empty()) throw FormatError("文件为空，不是 Excel 97-2003 工作簿");
  Workbook book;
  Impl& impl = *book.impl_;
  impl.container = ReadCompoundFile(fileBytes);
  bool hasBiff5 = std::any_of(
      impl.container.children.begin(), impl.container.children.end(),
      [](const CompoundEntry& e) { return !e.storage && SameName(e.name, kBiff5Stream); });
  CompoundEntry* entry = impl.WorkbookEntry();
  if (!entry && hasBiff5)
    throw FormatError("文件是 Excel 5.0/95 工作簿，只支持 Excel 97-2003 格式");
  if (!entry) throw FormatError(kNotWorkbook);
  // A second, older copy of the workbook would go stale on the first append.
  if (hasBiff5) throw FormatError("工作簿中含有无法安全保留的内容：Excel 5.0/95 格式的副本");

  impl.stream = std::move(entry->data);
  entry->data.clear();
  std::span<const std::uint8_t> stream = impl.stream;
  std::size_t globalsEnd = 0;
  impl.globals = ParseGlobals(stream, globalsEnd);
  const std::vector<BoundSheet> bound = BoundSheets(impl.globals);
  const std::vector<std::size_t> lengths = SubstreamLengths(stream, globalsEnd, bound);
  for (std::size_t i = 0; i < bound.size(); ++i) {
    Sheet sheet;
    sheet.name = bound[i].name;
    sheet.readAt = bound[i].position;
    sheet.readLength = lengths[i];
    sheet.worksheet = bound[i].type == 0 && IsWorksheet(impl.Bytes(sheet));
    impl.sheets.push_back(std::move(sheet));
  }
  return book;
}

namespace {

// The sheet names in the globals at the head of a Workbook stream.
std::optional<std::vector<std::string>> NamesInGlobals(const std::optional<std::vector<std::uint8_t>>& head) {
  if (!head) return std::nullopt;
  try {
    std::size_t globalsEnd = 0;
    std::vector<std::string> names;
    for (const BoundSheet& sheet : BoundSheets(ParseGlobals(*head, globalsEnd))) {
      names.push_back(Utf16ToUtf8(sheet.name));
    }
    return names;
  } catch (const FormatError&) {
    return std::nullopt;  // the full reading names the fault
  }
}

}  // namespace

std::optional<std::vector<std::string>> Workbook::SheetNamesOfFile(const std::string& path) {
  return NamesInGlobals(ReadStreamHeadOfFile(path, kWorkbookStream, rec::kEof));
}

bool Workbook::SameSheetName(std::string_view a, std::string_view b) {
  try {
    return EqualsIgnoringAsciiCase(Utf8ToUtf16(a), Utf8ToUtf16(b));
  } catch (const FormatError&) {
    return false;
  }
}

// The compound file to be written, with the Workbook stream as pieces
// that point into the sheets where they lie and into the few parts made
// anew, which this holds.
struct Workbook::Layout {
  BuiltGlobals globals;
  std::vector<PlacedIndex> indexes;
  std::vector<std::uint8_t> padding;
  CompoundEntry container;
};

Workbook::Layout Workbook::Lay() const {
  if (impl_->sheets.empty()) throw FormatError("工作簿中没有工作表");
  Layout laid;
  laid.globals = BuildGlobals(impl_->globals);
  // Only the sheets' INDEX records, which point at stream positions, are
  // copied to be moved.
  std::vector<std::span<const std::uint8_t>> pieces{laid.globals.bytes};
  laid.indexes.reserve(impl_->sheets.size());  // the pieces point into them
  std::size_t position = laid.globals.bytes.size();
  for (std::size_t i = 0; i < impl_->sheets.size(); ++i) {
    const Sheet& sheet = impl_->sheets[i];
    std::span<const std::uint8_t> bytes = impl_->Bytes(sheet);
    if (position > UINT32_MAX) throw FormatError("工作簿过大，无法保存为 Excel 97-2003 格式");
    PutU32(laid.globals.bytes, laid.globals.sheetPositionFields.at(i), static_cast<std::uint32_t>(position));
    if (auto placed = PlaceIndex(bytes, Impl::BasePosition(sheet), position)) {
      laid.indexes.push_back(std::move(*placed));
      const PlacedIndex& index = laid.indexes.back();
      pieces.push_back(bytes.first(index.offset));
      pieces.push_back(index.record);
      pieces.push_back(bytes.subspan(index.offset + index.record.size()));
    } else {
      pieces.push_back(bytes);
    }
    position += bytes.size();
  }
  laid.padding.assign(kMinStreamSize - std::min(position, kMinStreamSize), 0);
  pieces.push_back(laid.padding);

  laid.container = impl_->container;
  for (CompoundEntry& e : laid.container.children) {
    if (!e.storage && SameName(e.name, kWorkbookStream)) e.pieces = pieces;
  }
  return laid;
}

std::vector<std::uint8_t> Workbook::Serialize() const { return WriteCompoundFile(Lay().container); }

int Workbook::WriteTo(int fd) const { return WriteCompoundFile(Lay().container, fd); }

bool Workbook::HasSheet(std::string_view name) const {
  return impl_->Find(name) < impl_->sheets.size();
}

std::vector<std::string> Workbook::SheetNames() const {
  std::vector<std::string> names;
  for (const Sheet& s : impl_->sheets) names.push_back(Utf16ToUtf8(s.name));
  return names;
}

void Workbook::AddSheet(std::string_view name, const Row& header,
                        const std::vector<std::string>& numberFormats) {
  std::u16string checked = CheckedSheetName(name);
  if (HasSheet(name)) throw FormatError("工作表 " + std::string(name) + " 已存在");
  // Everything that can fail happens on copies.
  Globals globals = impl_->globals;
  std::vector<NewColumn> columns(std::max(header.size(), numberFormats.size()));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c < header.size() && header[c].kind == CellKind::Text) columns[c].header = Utf8ToUtf16(header[c].text);
    if (c < numberFormats.size()) columns[c].numberFormat = Utf8ToUtf16(numberFormats[c]);
    columns[c].xf = CellFormatFor(globals, columns[c].numberFormat);
  }
  Sheet sheet;
  sheet.name = checked;
  sheet.worksheet = true;
  sheet.rewritten = AppendToSheet(EmptyWorksheet(impl_->sheets.empty(), columns), {header},
                                  globals.xfs, globals.sst, name)
                        .bytes;
  AddBoundSheet(globals, checked);
  impl_->globals = std::move(globals);
  impl_->sheets.push_back(std::move(sheet));
}

std::vector<Row> Workbook::ReadSheet(std::string_view name) const {
  return ReadRows(name, 0, kMaxRows);
}

std::vector<Row> Workbook::ReadRows(std::string_view name, std::size_t first,
                                    std::size_t count) const {
  return ReadCells(impl_->Bytes(impl_->Worksheet(name)), impl_->globals.sst, first, count);
}

std::size_t Workbook::UsedRowCount(std::string_view name) const {
  return CountUsedRows(impl_->Bytes(impl_->Worksheet(name)));
}

void Workbook::AppendRows(std::string_view name, const std::vector<Row>& rows) {
  if (rows.empty()) return;
  const Sheet& sheet = impl_->Worksheet(name);
  std::size_t index = impl_->Find(name);
  // Everything that can fail happens on copies; the workbook changes only
  // once all of it has succeeded.
  SharedStrings strings = impl_->globals.sst;
  AppendedSheet appended =
      AppendToSheet(impl_->Bytes(sheet), rows, impl_->globals.xfs, strings, name);
  auto tableName = FindTableName(impl_->globals, index, sheet.name, appended.usedBefore);

  impl_->sheets[index].rewritten = std::move(appended.bytes);
  impl_->globals.sst = std::move(strings);
  if (tableName) {
    auto lastRow = static_cast<std::uint16_t>(appended.usedBefore + rows.size() - 1);
    PutU16(impl_->globals.records[tableName->record].data, tableName->lastRowAt, lastRow);
  }
}

}  // namespace xls
