#include "store/xls/globals.h"

#include <algorithm>

#include "store/xls/bytes.h"
#include "store/xls/records.h"
#include "store/xls/text.h"

namespace xls {

namespace {

constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kGlobalsType = 0x0005;
constexpr std::uint16_t kStyleXfFlag = 0x0004;
constexpr std::uint16_t kSelfReference = 0x0401;  // SUPBOOK of this workbook's own sheets
constexpr std::uint16_t kBuiltinName = 0x0020;
constexpr std::uint16_t kUtf16CodePage = 1200;
constexpr std::uint16_t kGeneralFormat = 0;
constexpr std::uint16_t kFirstOwnFormat = 164;  // below are the built-in ones
constexpr std::size_t kMaxXfs = 4050;
// A locked cell format whose parent is the Normal style.
constexpr std::uint16_t kCellXfOfNormalStyle = 0x0001;
constexpr std::uint8_t kSetsNumberFormat = 0x04;
constexpr std::uint8_t kPtgArea3d = 0x1B;  // without its class bits
constexpr std::size_t kArea3dSize = 11;

const char* const kNotWorkbook = "文件不是 Excel 97-2003 工作簿";

void CheckBof(const RecordView& bof) {
  if (bof.type != rec::kBof) throw FormatError(kNotWorkbook);
  ByteReader in(bof.data);
  std::uint16_t version = in.U16();
  if (version == kBiff5) throw FormatError("文件是 Excel 5.0/95 工作簿，只支持 Excel 97-2003 格式");
  if (version != kBiff8 || in.U16() != kGlobalsType) throw FormatError(kNotWorkbook);
}

void WriteAccess(RecordWriter& w) {
  // The user name field has a fixed size, padded with spaces.
  constexpr std::size_t kSize = 112;
  const std::u16string name = u"Quorvel";
  w.Begin(rec::kWriteAccess).U16(static_cast<std::uint16_t>(name.size())).U8(0);
  WriteChars(w, name, false);
  for (std::size_t i = 3 + name.size(); i < kSize; ++i) w.U8(' ');
  w.Commit();
}

void Font(RecordWriter& w) {
  // 10 pt, automatic colour, normal weight.
  w.Begin(rec::kFont).U16s({200, 0, 0x7FFF, 400, 0}).U8(0).U8(0).U8(0).U8(0);
  WriteShortXlString(w, u"Arial");
  w.Commit();
}

// `flags` tell a style format from a cell format and give the parent
// style; `usedAttributes` say which attributes a cell format sets itself.
void Xf(RecordWriter& w, std::uint16_t numberFormat, std::uint16_t flags,
        std::uint8_t usedAttributes) {
  w.Begin(rec::kXf).U16(0).U16(numberFormat).U16(flags).U8(0x20).U8(0).U8(0).U8(usedAttributes);
  w.U32(0).U32(0).U16(0x20C0);  // no borders; automatic pattern colours
  w.Commit();
}

std::vector<std::uint8_t> RecordData(std::uint16_t type, const auto& put) {
  std::vector<std::uint8_t> bytes;
  RecordWriter w(bytes);
  w.Begin(type);
  put(w);
  w.Commit();
  return {bytes.begin() + kRecordHeaderSize, bytes.end()};
}

std::vector<std::uint8_t> BoundSheetData(const std::u16string& name) {
  return RecordData(rec::kBoundSheet, [&](RecordWriter& w) {
    w.U32(0).U8(0).U8(0);  // position filled in when written; visible worksheet
    WriteShortXlString(w, name);
  });
}

// The globals of a workbook without sheets, as Excel lays them out.
std::vector<std::uint8_t> NewGlobalsStream() {
  std::vector<std::uint8_t> out;
  RecordWriter w(out);
  w.Begin(rec::kBof).U16s({kBiff8, kGlobalsType, 0x0DBB, 0x07CC, 0, 0, 6, 0}).Commit();
  w.Begin(rec::kInterfaceHdr).U16(kUtf16CodePage).Commit();
  w.Begin(rec::kMms).U16(0).Commit();
  w.Begin(rec::kInterfaceEnd).Commit();
  WriteAccess(w);
  w.Begin(rec::kCodePage).U16(kUtf16CodePage).Commit();
  w.Begin(rec::kDsf).U16(0).Commit();
  w.Begin(rec::kFnGroupCount).U16(0x000E).Commit();
  for (std::uint16_t type :
       {rec::kWindowProtect, rec::kProtect, rec::kPassword, rec::kProt4Rev, rec::kProt4RevPass}) {
    w.Begin(type).U16(0).Commit();
  }
  // Window size, scroll bars and tabs shown, first sheet active.
  w.Begin(rec::kWindow1).U16s({0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}).Commit();
  w.Begin(rec::kBackup).U16(0).Commit();
  w.Begin(rec::kHideObj).U16(0).Commit();
  w.Begin(rec::kDateMode).U16(0).Commit();   // 1900
  w.Begin(rec::kPrecision).U16(1).Commit();  // as stored
  w.Begin(rec::kRefreshAll).U16(0).Commit();
  w.Begin(rec::kBookBool).U16(0).Commit();
  // Font index 4 is never used, so a fifth record is needed before any
  // font beyond the default could be referred to; all are the default.
  for (int i = 0; i < 5; ++i) Font(w);
  // 15 style formats and the default cell format 15.
  Xf(w, kGeneralFormat, 0xFFF5, 0x00);
  for (int i = 1; i < 15; ++i) Xf(w, kGeneralFormat, 0xFFF5, 0xF4);
  Xf(w, kGeneralFormat, kCellXfOfNormalStyle, 0x00);
  w.Begin(rec::kStyle).U16s({0x8000, 0xFF00}).Commit();  // built-in Normal on format 0
  w.Begin(rec::kUsesElfs).U16(1).Commit();
  w.Begin(rec::kEof).Commit();
  return out;
}

// Inserts before records[at], keeping the place of the shared strings.
void InsertRecord(Globals& globals, std::size_t at, Record record) {
  globals.records.insert(globals.records.begin() + static_cast<std::ptrdiff_t>(at),
                         std::move(record));
  if (at <= globals.sstAt) ++globals.sstAt;
}

std::size_t CountOf(const Globals& globals, std::uint16_t type) {
  return static_cast<std::size_t>(std::count_if(globals.records.begin(), globals.records.end(),
                                                [&](const Record& r) { return r.type == type; }));
}

// Keeps TABID and the self-referencing SUPBOOK in step with the sheet count.
void CountNewSheet(Globals& globals, std::size_t sheets) {
  for (Record& r : globals.records) {
    if (r.type == rec::kTabId && r.data.size() + 2 <= kMaxRecordData) {
      std::uint16_t next = 1;
      for (std::size_t at = 0; at + 1 < r.data.size(); at += 2) {
        next = std::max<std::uint16_t>(next, static_cast<std::uint16_t>(GetU16(r.data, at) + 1));
      }
      r.data.push_back(static_cast<std::uint8_t>(next));
      r.data.push_back(static_cast<std::uint8_t>(next >> 8));
    } else if (r.type == rec::kSupBook && r.data.size() == 4 &&
               GetU16(r.data, 2) == kSelfReference) {
      PutU16(r.data, 0, static_cast<std::uint16_t>(sheets));
    }
  }
}

// Whether external sheet reference `ixti` means exactly sheet `sheetIndex`
// of this workbook.
bool RefersToSheet(const Globals& globals, std::uint16_t ixti, std::size_t sheetIndex) {
  std::vector<const Record*> supBooks;
  const Record* externSheet = nullptr;
  for (const Record& r : globals.records) {
    if (r.type == rec::kSupBook) supBooks.push_back(&r);
    if (r.type == rec::kExternSheet) externSheet = &r;
  }
  if (!externSheet) return false;
  ByteReader in(externSheet->data);
  std::uint16_t count = in.U16();
  if (ixti >= count) return false;
  in.Skip(6u * ixti);
  std::uint16_t book = in.U16();
  std::uint16_t first = in.U16();
  std::uint16_t last = in.U16();
  if (book >= supBooks.size() || supBooks[book]->data.size() < 4 ||
      GetU16(supBooks[book]->data, 2) != kSelfReference) {
    return false;
  }
  return first == sheetIndex && last == sheetIndex;
}

}  // namespace

Globals ParseGlobals(std::span<const std::uint8_t> stream, std::size_t& end) {
  if (stream.size() < 4) throw FormatError(kNotWorkbook);
  RecordCursor cursor(stream);
  RecordView r = cursor.Next();
  CheckBof(r);
  Globals g;
  g.records.push_back({r.type, {r.data.begin(), r.data.end()}});
  bool sstSeen = false;
  std::optional<std::size_t> sstAt;
  do {
    r = cursor.Next();
    if (r.type == rec::kFilePass) throw FormatError("工作簿已加密，无法读取或追加");
    if (r.type == rec::kBof) throw FormatError(kDamaged);
    if (r.type == rec::kSst) {
      if (sstSeen) throw FormatError(kDamaged);
      sstSeen = true;
      std::vector<std::span<const std::uint8_t>> chunks{r.data};
      while (!cursor.AtEnd()) {
        RecordCursor peek = cursor;
        RecordView next = peek.Next();
        if (next.type != rec::kContinue) break;
        chunks.push_back(next.data);
        cursor = peek;
      }
      g.sst = SharedStrings::Parse(std::move(chunks));
      sstAt = g.records.size();
      continue;
    }
    if (r.type == rec::kExtSst) {
      if (!sstAt) sstAt = g.records.size();
      continue;  // rebuilt with the SST
    }
    if (r.type == rec::kXf && r.data.size() >= 6) {
      g.xfs.isCellXf.push_back((GetU16(r.data, 4) & kStyleXfFlag) == 0);
    }
    g.records.push_back({r.type, {r.data.begin(), r.data.end()}});
  } while (r.type != rec::kEof);
  g.sstAt = sstAt.value_or(g.records.size() - 1);
  end = cursor.Position();
  return g;
}

Globals NewGlobals() {
  std::size_t end = 0;
  return ParseGlobals(NewGlobalsStream(), end);
}

namespace {

std::optional<std::uint16_t> FormatIndexOf(const Globals& globals, const std::u16string& code) {
  for (const Record& r : globals.records) {
    if (r.type != rec::kFormat) continue;
    ByteReader in(r.data);
    const std::uint16_t index = in.U16();
    if (ReadXlString(in) == code) return index;
  }
  return std::nullopt;
}

std::uint16_t AddFormat(Globals& globals, const std::u16string& code) {
  std::uint16_t index = kFirstOwnFormat;
  std::size_t firstXf = globals.records.size();
  for (std::size_t i = 0; i < globals.records.size(); ++i) {
    const Record& r = globals.records[i];
    if (r.type == rec::kFormat) index = std::max<std::uint16_t>(index, GetU16(r.data, 0) + 1);
    if (r.type == rec::kXf && firstXf == globals.records.size()) firstXf = i;
  }
  // FORMAT records lie before the cell formats that refer to them.
  InsertRecord(globals, firstXf, {rec::kFormat, RecordData(rec::kFormat, [&](RecordWriter& w) {
                                    w.U16(index);
                                    WriteXlString(w, code);
                                  })});
  return index;
}

std::vector<std::uint8_t> CellXfData(std::uint16_t format) {
  std::vector<std::uint8_t> bytes;
  RecordWriter w(bytes);
  Xf(w, format, kCellXfOfNormalStyle, kSetsNumberFormat);
  return {bytes.begin() + kRecordHeaderSize, bytes.end()};
}

std::optional<std::uint16_t> XfIndexOf(const Globals& globals,
                                       const std::vector<std::uint8_t>& data) {
  std::uint16_t xf = 0;
  for (const Record& r : globals.records) {
    if (r.type != rec::kXf || r.data.size() < 6) continue;
    if (r.data == data) return xf;
    ++xf;
  }
  return std::nullopt;
}

}  // namespace

std::uint16_t CellFormatFor(Globals& globals, const std::u16string& code) {
  if (code.empty()) return kDefaultCellXf;
  const std::optional<std::uint16_t> known = FormatIndexOf(globals, code);
  if (known) {
    if (const std::optional<std::uint16_t> xf = XfIndexOf(globals, CellXfData(*known))) return *xf;
  }
  if (globals.xfs.isCellXf.size() >= kMaxXfs)
    throw FormatError("工作簿中的单元格格式过多，无法再添加");
  const std::uint16_t format = known ? *known : AddFormat(globals, code);
  std::size_t lastXf = 0;
  for (std::size_t i = 0; i < globals.records.size(); ++i) {
    if (globals.records[i].type == rec::kXf) lastXf = i;
  }
  InsertRecord(globals, lastXf + 1, {rec::kXf, CellXfData(format)});
  globals.xfs.isCellXf.push_back(true);
  return static_cast<std::uint16_t>(globals.xfs.isCellXf.size() - 1);
}

std::vector<BoundSheet> BoundSheets(const Globals& globals) {
  std::vector<BoundSheet> sheets;
  for (const Record& r : globals.records) {
    if (r.type != rec::kBoundSheet) continue;
    ByteReader in(r.data);
    BoundSheet s;
    s.position = in.U32();
    in.Skip(1);
    s.type = in.U8();
    s.name = ReadShortXlString(in);
    sheets.push_back(std::move(s));
  }
  return sheets;
}

void AddBoundSheet(Globals& globals, const std::u16string& name) {
  std::size_t at = globals.sstAt;
  for (std::size_t i = 0; i < globals.records.size(); ++i) {
    if (globals.records[i].type == rec::kBoundSheet) at = i + 1;
  }
  InsertRecord(globals, at, {rec::kBoundSheet, BoundSheetData(name)});
  CountNewSheet(globals, CountOf(globals, rec::kBoundSheet));
}

BuiltGlobals BuildGlobals(const Globals& globals) {
  BuiltGlobals out;
  RecordWriter w(out.bytes);
  for (std::size_t i = 0; i < globals.records.size(); ++i) {
    if (i == globals.sstAt) globals.sst.Write(w);
    const Record& r = globals.records[i];
    if (r.type == rec::kBoundSheet)
      out.sheetPositionFields.push_back(w.Position() + kRecordHeaderSize);
    w.Begin(r.type).Bytes(r.data).Commit();
  }
  return out;
}

namespace {

constexpr std::uint8_t kPrintTitles = 0x07;  // the built-in name's code
constexpr std::uint8_t kPtgArea3dReference = 0x3B;

std::optional<std::size_t> FirstOf(const Globals& globals, std::uint16_t type) {
  for (std::size_t i = 0; i < globals.records.size(); ++i) {
    if (globals.records[i].type == type) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> LastOf(const Globals& globals, std::uint16_t type) {
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < globals.records.size(); ++i) {
    if (globals.records[i].type == type) last = i;
  }
  return last;
}

// The index of the SUPBOOK that refers to this workbook's own sheets,
// added behind the other SUPBOOK records (before the names) when missing.
std::uint16_t SelfBook(Globals& globals) {
  std::uint16_t book = 0;
  for (const Record& r : globals.records) {
    if (r.type != rec::kSupBook) continue;
    if (r.data.size() == 4 && GetU16(r.data, 2) == kSelfReference) return book;
    ++book;
  }
  const std::optional<std::size_t> lastBook = LastOf(globals, rec::kSupBook);
  const std::size_t at = lastBook ? *lastBook + 1 : FirstOf(globals, rec::kName).value_or(globals.sstAt);
  const auto sheets = static_cast<std::uint16_t>(CountOf(globals, rec::kBoundSheet));
  InsertRecord(globals, at, {rec::kSupBook, RecordData(rec::kSupBook, [&](RecordWriter& w) {
                               w.U16(sheets).U16(kSelfReference);
                             })});
  return book;
}

// The EXTERNSHEET entry for one sheet of a SUPBOOK, added when missing.
std::uint16_t SheetReference(Globals& globals, std::uint16_t book, std::size_t sheetIndex) {
  const auto sheet = static_cast<std::uint16_t>(sheetIndex);
  const std::optional<std::size_t> at = LastOf(globals, rec::kExternSheet);
  if (!at) {
    const std::size_t behindBooks = *LastOf(globals, rec::kSupBook) + 1;
    InsertRecord(globals, behindBooks, {rec::kExternSheet, RecordData(rec::kExternSheet, [&](RecordWriter& w) {
                                          w.U16s({1, book, sheet, sheet});
                                        })});
    return 0;
  }
  std::vector<std::uint8_t>& data = globals.records[*at].data;
  const std::uint16_t count = GetU16(data, 0);
  for (std::uint16_t i = 0; i < count && 2u + 6u * i + 6u <= data.size(); ++i) {
    const std::size_t entry = 2u + 6u * i;
    if (GetU16(data, entry) == book && GetU16(data, entry + 2) == sheet && GetU16(data, entry + 4) == sheet) return i;
  }
  if (data.size() + 6 > kMaxRecordData || count == UINT16_MAX) {
    throw FormatError("工作簿中的外部引用过多，无法再添加打印标题");
  }
  for (std::uint16_t v : {book, sheet, sheet}) {
    data.push_back(static_cast<std::uint8_t>(v));
    data.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  PutU16(data, 0, static_cast<std::uint16_t>(count + 1));
  return count;
}

}  // namespace

void AddPrintTitles(Globals& globals, std::size_t sheetIndex) {
  const std::uint16_t book = SelfBook(globals);
  const std::uint16_t ixti = SheetReference(globals, book, sheetIndex);
  // Rows 1:1 across all 256 columns, absolute.
  const std::size_t at = LastOf(globals, rec::kName).value_or(*LastOf(globals, rec::kExternSheet)) + 1;
  InsertRecord(globals, at, {rec::kName, RecordData(rec::kName, [&](RecordWriter& w) {
                               w.U16(kBuiltinName).U8(0).U8(1).U16(kArea3dSize);
                               w.U16(0).U16(static_cast<std::uint16_t>(sheetIndex + 1)).U32(0);
                               w.U8(0).U8(kPrintTitles);
                               w.U8(kPtgArea3dReference).U16(ixti).U16s({0, 0, 0, 0x00FF});
                             })});
}

std::optional<TableName> FindTableName(const Globals& globals, std::size_t sheetIndex,
                                       const std::u16string& sheetName, std::size_t usedRows) {
  if (usedRows == 0) return std::nullopt;
  for (std::size_t i = 0; i < globals.records.size(); ++i) {
    const Record& r = globals.records[i];
    if (r.type != rec::kName) continue;
    ByteReader in(r.data);
    std::uint16_t flags = in.U16();
    in.Skip(1);
    std::size_t nameLength = in.U8();
    std::size_t formulaLength = in.U16();
    in.Skip(2 + 2 + 4);
    bool highByte = (in.U8() & 0x01) != 0;
    std::u16string name = ReadChars(in, nameLength, highByte);
    if ((flags & kBuiltinName) || !EqualsIgnoringAsciiCase(name, sheetName)) continue;
    if (formulaLength != kArea3dSize) continue;
    if ((in.U8() & 0x1F) != kPtgArea3d) continue;
    std::uint16_t ixti = in.U16();
    in.Skip(2);
    std::size_t lastRowAt = in.Position();
    if (in.U16() != usedRows - 1 || !RefersToSheet(globals, ixti, sheetIndex)) continue;
    return TableName{i, lastRowAt};
  }
  return std::nullopt;
}

}  // namespace xls
