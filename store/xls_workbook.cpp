#include "store/xls_workbook.h"

#include <algorithm>
#include <list>
#include <numeric>
#include <type_traits>

#include "store/xls/bytes.h"
#include "store/xls/compound.h"
#include "store/xls/globals.h"
#include "store/xls/table_sheet.h"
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

bool SameName(const std::string& a, const char* b) {
  return EqualsIgnoringAsciiCase(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

struct Sheet {
  std::u16string name;
  bool worksheet = false;
  // The substream as parts laid end to end: until the sheet is appended
  // to, the one span where it was read in the Workbook stream.
  std::vector<std::span<const std::uint8_t>> parts;
  std::list<std::vector<std::uint8_t>> made;  // the parts made anew
  // The stream position its INDEX pointers count from; an appended sheet's
  // INDEX is part indexPart and counts from the sheet's start.
  std::size_t basePosition = 0;
  std::optional<std::size_t> indexPart;
  // The parts as one, once a reading needs them so after an append; and
  // the one walk over the sheet that its table's edges and an append use.
  mutable std::vector<std::uint8_t> joined;
  mutable std::optional<SheetLayout> layout;
};
// The parts point into `made`: a vector of sheets that grew by copying
// them would leave the parts pointing into the old copies.
static_assert(std::is_nothrow_move_constructible_v<Sheet>);

// The substreams of the sheets must fill the stream behind the globals
// exactly, so that nothing is left behind when it is rewritten; only zero
// padding may follow them. Each runs from its BOUNDSHEET position to the
// next sheet's, the last one to its EOF before the padding, and each must
// end in an EOF there: walking every record to find the ends would cost a
// pass over the whole stream. The walk over a sheet that reads its table
// checks that its own EOF is that one. Gives the length of each sheet's
// substream.
std::vector<std::size_t> SubstreamLengths(std::span<const std::uint8_t> stream,
                                          std::size_t globalsEnd,
                                          const std::vector<BoundSheet>& sheets) {
  std::vector<std::size_t> order(sheets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return sheets[a].position < sheets[b].position; });
  const auto lastData =
      std::find_if(stream.rbegin(), stream.rend(), [](std::uint8_t b) { return b != 0; });
  // The EOF's own last bytes are zeros.
  const std::size_t dataEnd =
      static_cast<std::size_t>(stream.rend() - lastData) + kRecordHeaderSize - 1;
  std::vector<std::size_t> lengths(sheets.size());
  std::size_t at = globalsEnd;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t begin = sheets[order[k]].position;
    if (begin < globalsEnd) throw FormatError(kDamaged);
    if (begin != at) throw FormatError(kUnreferenced);
    const std::size_t end = k + 1 < order.size() ? sheets[order[k + 1]].position : dataEnd;
    if (end < begin + 2 * kRecordHeaderSize || end > stream.size()) {
      throw FormatError(kUnreferenced);
    }
    const RecordHeader last = ReadRecordHeader(stream.data() + end - kRecordHeaderSize);
    if (last.type != rec::kEof || last.length != 0) throw FormatError(kUnreferenced);
    lengths[order[k]] = end - begin;
    at = end;
  }
  if (std::any_of(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.end(),
                  [](std::uint8_t b) { return b != 0; })) {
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
  UnclearedBytes file;  // the bytes read
  CompoundEntry container;         // the Workbook stream's own data is left empty
  // The Workbook stream as read: where it lies in the file when it lies in
  // one piece there, or else the copy that libgsf gave.
  std::span<const std::uint8_t> stream;
  std::vector<std::uint8_t> streamCopy;
  Globals globals;
  std::vector<Sheet> sheets;  // in the order of their BOUNDSHEET records

  static std::span<const std::uint8_t> Bytes(const Sheet& sheet) {
    if (sheet.parts.size() == 1) return sheet.parts.front();
    if (sheet.joined.empty()) {
      for (std::span<const std::uint8_t> part : sheet.parts) {
        sheet.joined.insert(sheet.joined.end(), part.begin(), part.end());
      }
    }
    return sheet.joined;
  }
  static const SheetLayout& Layout(const Sheet& sheet) {
    if (!sheet.layout) sheet.layout = ScanSheet(Bytes(sheet), sheet.basePosition);
    return *sheet.layout;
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
  return Parse(UnclearedBytes(fileBytes.begin(), fileBytes.end()));
}

struct Workbook::FileHead::Impl {
  std::vector<std::uint8_t> bytes;  // the Workbook stream's head, up to the globals' EOF
  Globals globals;
  std::size_t globalsEnd = 0;
  std::vector<std::string> names;
};

Workbook::FileHead::FileHead(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Workbook::FileHead::FileHead(FileHead&&) noexcept = default;
Workbook::FileHead& Workbook::FileHead::operator=(FileHead&&) noexcept = default;
Workbook::FileHead::~FileHead() = default;

const std::vector<std::string>& Workbook::FileHead::SheetNames() const { return impl_->names; }

Workbook Workbook::Parse(UnclearedBytes&& fileBytes) { return Parse(std::move(fileBytes), nullptr); }

Workbook Workbook::Parse(UnclearedBytes&& fileBytes, FileHead&& head) {
  return Parse(std::move(fileBytes), head.impl_.get());
}

Workbook Workbook::Parse(UnclearedBytes&& fileBytes, FileHead::Impl* head) {
  if (fileBytes.empty()) throw FormatError("文件为空，不是 Excel 97-2003 工作簿");
  Workbook book;
  Impl& impl = *book.impl_;
  impl.file = std::move(fileBytes);
  impl.container = ReadCompoundFile(impl.file, kWorkbookStream);
  bool hasBiff5 = std::any_of(
      impl.container.children.begin(), impl.container.children.end(),
      [](const CompoundEntry& e) { return !e.storage && SameName(e.name, kBiff5Stream); });
  CompoundEntry* entry = impl.WorkbookEntry();
  if (!entry && hasBiff5)
    throw FormatError("文件是 Excel 5.0/95 工作簿，只支持 Excel 97-2003 格式");
  if (!entry) throw FormatError(kNotWorkbook);
  // A second, older copy of the workbook would go stale on the first append.
  if (hasBiff5) throw FormatError("工作簿中含有无法安全保留的内容：Excel 5.0/95 格式的副本");

  if (!entry->inPlace.empty()) {
    impl.stream = entry->inPlace;
  } else {
    impl.streamCopy = std::move(entry->data);
    impl.stream = impl.streamCopy;
  }
  entry->data.clear();
  entry->inPlace = {};
  std::span<const std::uint8_t> stream = impl.stream;
  std::size_t globalsEnd = 0;
  // The same bytes read the same: the globals read with the head are taken.
  if (head != nullptr && head->bytes.size() <= stream.size() &&
      std::equal(head->bytes.begin(), head->bytes.end(), stream.begin())) {
    impl.globals = std::move(head->globals);
    globalsEnd = head->globalsEnd;
  } else {
    impl.globals = ParseGlobals(stream, globalsEnd);
  }
  const std::vector<BoundSheet> bound = BoundSheets(impl.globals);
  const std::vector<std::size_t> lengths = SubstreamLengths(stream, globalsEnd, bound);
  for (std::size_t i = 0; i < bound.size(); ++i) {
    Sheet sheet;
    sheet.name = bound[i].name;
    sheet.parts = {stream.subspan(bound[i].position, lengths[i])};
    sheet.basePosition = bound[i].position;
    sheet.worksheet = bound[i].type == 0 && IsWorksheet(impl.Bytes(sheet));
    impl.sheets.push_back(std::move(sheet));
  }
  return book;
}

namespace {

// The globals at the head of a Workbook stream and the sheet names in them.
std::unique_ptr<Workbook::FileHead::Impl> HeadGlobals(std::optional<std::vector<std::uint8_t>> bytes) {
  if (!bytes) return nullptr;
  try {
    auto head = std::make_unique<Workbook::FileHead::Impl>();
    head->bytes = std::move(*bytes);
    head->globals = ParseGlobals(head->bytes, head->globalsEnd);
    for (const BoundSheet& sheet : BoundSheets(head->globals)) head->names.push_back(Utf16ToUtf8(sheet.name));
    return head;
  } catch (const FormatError&) {
    return nullptr;  // the full reading names the fault
  }
}

}  // namespace

std::optional<Workbook::FileHead> Workbook::ReadHeadOfFile(int fd) {
  std::unique_ptr<FileHead::Impl> head = HeadGlobals(ReadStreamHeadOfFile(fd, kWorkbookStream, rec::kEof));
  if (!head) return std::nullopt;
  return FileHead(std::move(head));
}

std::optional<std::vector<std::string>> Workbook::SheetNamesOfFile(int fd) {
  std::optional<FileHead> head = ReadHeadOfFile(fd);
  if (!head) return std::nullopt;
  return std::move(head->impl_->names);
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
    if (position > UINT32_MAX) throw FormatError("工作簿过大，无法保存为 Excel 97-2003 格式");
    PutU32(laid.globals.bytes, laid.globals.sheetPositionFields.at(i),
           static_cast<std::uint32_t>(position));
    const std::size_t sheetAt = position;
    for (std::size_t k = 0; k < sheet.parts.size(); ++k) {
      std::span<const std::uint8_t> part = sheet.parts[k];
      if (sheet.indexPart == k) {
        laid.indexes.push_back({0, ShiftedIndex(part, sheetAt - sheet.basePosition)});
        pieces.push_back(laid.indexes.back().record);
      } else if (!sheet.indexPart) {
        if (auto placed = PlaceIndex(part, sheet.basePosition, sheetAt)) {
          laid.indexes.push_back(std::move(*placed));
          const PlacedIndex& index = laid.indexes.back();
          pieces.push_back(part.first(index.offset));
          pieces.push_back(index.record);
          pieces.push_back(part.subspan(index.offset + index.record.size()));
        } else {
          pieces.push_back(part);
        }
      } else {
        pieces.push_back(part);
      }
      position += part.size();
    }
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

namespace {

// The sheet as the append left it; the parts it was made from stay held.
void TakeAppended(Sheet& sheet, AppendedSheet appended) {
  appended.made.splice(appended.made.end(), sheet.made);
  if (!sheet.joined.empty()) appended.made.push_back(std::move(sheet.joined));
  sheet.joined.clear();
  sheet.made = std::move(appended.made);
  sheet.parts = std::move(appended.parts);
  sheet.indexPart = appended.indexPart;
  sheet.basePosition = 0;
  sheet.layout.reset();
}

}  // namespace

void Workbook::AddSheet(std::string_view name, const Row& header,
                        const std::vector<std::string>& numberFormats, const SheetLook& look) {
  std::u16string checked = CheckedSheetName(name);
  if (HasSheet(name)) throw FormatError("工作表 " + std::string(name) + " 已存在");
  // Everything that can fail happens on copies.
  Globals globals = impl_->globals;
  std::vector<NewColumn> columns(std::max(header.size(), numberFormats.size()));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c < header.size() && header[c].kind == CellKind::Text)
      columns[c].header = Utf8ToUtf16(header[c].text);
    if (c < numberFormats.size()) columns[c].numberFormat = Utf8ToUtf16(numberFormats[c]);
    columns[c].xf = CellFormatFor(globals, columns[c].numberFormat);
  }
  Sheet sheet;
  sheet.name = checked;
  sheet.worksheet = true;
  sheet.made.push_back(EmptyWorksheet(impl_->sheets.empty(), columns, look));
  const std::span<const std::uint8_t> empty = sheet.made.back();
  TakeAppended(sheet,
               AppendToSheet(empty, ScanSheet(empty, 0), {header}, globals.xfs, globals.sst, name));
  AddBoundSheet(globals, checked);
  if (look.printedAsTable) AddPrintTitles(globals, impl_->sheets.size());
  impl_->globals = std::move(globals);
  impl_->sheets.push_back(std::move(sheet));
}

Workbook::TableWriter Workbook::BeginTable(std::string_view name, const Row& header,
                                           const std::vector<std::string>& numberFormats, const SheetLook& look) {
  CheckedSheetName(name);
  if (HasSheet(name)) throw FormatError("工作表 " + std::string(name) + " 已存在");
  return TableWriter(*this, std::make_unique<TableSheet>(impl_->globals, impl_->sheets.size(), name, header,
                                                         numberFormats, look));
}

Workbook::TableWriter::TableWriter(Workbook& book, std::unique_ptr<TableSheet> sheet)
    : book_(&book), sheet_(std::move(sheet)) {}
Workbook::TableWriter::~TableWriter() = default;
Workbook::TableWriter::TableWriter(TableWriter&&) noexcept = default;
Workbook::TableWriter& Workbook::TableWriter::operator=(TableWriter&&) noexcept = default;

void Workbook::TableWriter::AddRow(const Row& row, const std::vector<std::string>& numberFormats) {
  sheet_->AddRow(row, numberFormats);
}

void Workbook::TableWriter::End(std::vector<std::size_t> widths) {
  TableSheet::Made made = sheet_->Finish(std::move(widths));
  Sheet sheet;
  sheet.name = std::move(made.name);
  sheet.worksheet = true;
  TakeAppended(sheet, std::move(made.sheet));
  book_->impl_->globals = std::move(made.globals);
  book_->impl_->sheets.push_back(std::move(sheet));
}

std::vector<Row> Workbook::ReadSheet(std::string_view name) const {
  return ReadRows(name, 0, kMaxRows);
}

std::vector<Row> Workbook::ReadRows(std::string_view name, std::size_t first,
                                    std::size_t count) const {
  return ReadCells(Impl::Bytes(impl_->Worksheet(name)), impl_->globals.sst, first, count);
}

std::vector<CellValue> Workbook::ReadColumn(std::string_view name, std::size_t column) const {
  return ReadColumnCells(Impl::Bytes(impl_->Worksheet(name)), impl_->globals.sst, column);
}

std::size_t Workbook::UsedRowCount(std::string_view name) const {
  return CountUsedRows(Impl::Bytes(impl_->Worksheet(name)));
}

Workbook::TableEdges Workbook::Edges(std::string_view name) const {
  const SheetLayout& layout = Impl::Layout(impl_->Worksheet(name));
  TableEdges edges;
  edges.usedRows = layout.usedRows;
  if (layout.usedRows == 0) return edges;
  edges.first = ReadTableRow(layout, 0, impl_->globals.sst);
  // A table of its header alone, as every new one is, has it as its last
  // row too: it is not read twice.
  edges.last = layout.usedRows == 1 ? edges.first : ReadTableRow(layout, layout.usedRows - 1, impl_->globals.sst);
  return edges;
}

void Workbook::AppendRows(std::string_view name, const std::vector<Row>& rows) {
  AppendRows(name, rows, {});
}

void Workbook::AppendRows(std::string_view name, const std::vector<Row>& rows,
                          const std::vector<std::vector<std::string>>& numberFormats) {
  if (rows.empty()) return;
  // Worksheet refuses what is no worksheet.
  const std::size_t index = static_cast<std::size_t>(&impl_->Worksheet(name) - impl_->sheets.data());
  Sheet& sheet = impl_->sheets[index];
  // Everything that can fail happens on copies; the workbook changes only
  // once all of it has succeeded. The sheet's walk is used up either way.
  // Only cell formats of its own make a row copy more than the strings.
  std::optional<Globals> formatted;
  CellFormats cellXfs;
  if (!numberFormats.empty()) {
    formatted = impl_->globals;
    for (const std::vector<std::string>& codes : numberFormats) {
      std::vector<std::uint16_t>& xfs = cellXfs.emplace_back();
      for (const std::string& code : codes) {
        xfs.push_back(code.empty() ? kPlaceXf : CellFormatFor(*formatted, Utf8ToUtf16(code)));
      }
    }
  }
  Globals& globals = formatted ? *formatted : impl_->globals;
  SharedStrings strings = globals.sst;
  const std::span<const std::uint8_t> bytes = Impl::Bytes(sheet);
  SheetLayout layout = sheet.layout ? std::move(*sheet.layout) : ScanSheet(bytes, sheet.basePosition);
  sheet.layout.reset();
  AppendedSheet appended =
      AppendToSheet(bytes, std::move(layout), rows, globals.xfs, strings, name, cellXfs);
  const std::size_t usedBefore = appended.usedBefore;
  auto tableName = FindTableName(globals, index, sheet.name, usedBefore);

  TakeAppended(sheet, std::move(appended));
  globals.sst = std::move(strings);
  if (tableName) {
    auto lastRow = static_cast<std::uint16_t>(usedBefore + rows.size() - 1);
    PutU16(globals.records[tableName->record].data, tableName->lastRowAt, lastRow);
  }
  if (formatted) impl_->globals = std::move(*formatted);
}

}  // namespace xls
