// BIFF8 records: a 2-byte type, a 2-byte length and at most 8224 bytes of
// data, laid end to end in the Workbook stream. Every record type the codec
// names is here, and every record it writes goes through RecordWriter.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "store/xls/bytes.h"

namespace xls {

inline constexpr std::size_t kRecordHeaderSize = 4;
inline constexpr std::size_t kMaxRecordData = 8224;
// The BOF version of BIFF8.
inline constexpr std::uint16_t kBiff8 = 0x0600;

namespace rec {
// Globals
inline constexpr std::uint16_t kBof = 0x0809;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kInterfaceHdr = 0x00E1;
inline constexpr std::uint16_t kMms = 0x00C1;
inline constexpr std::uint16_t kInterfaceEnd = 0x00E2;
inline constexpr std::uint16_t kWriteAccess = 0x005C;
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kDsf = 0x0161;
inline constexpr std::uint16_t kFnGroupCount = 0x009C;
inline constexpr std::uint16_t kWindowProtect = 0x0019;
inline constexpr std::uint16_t kProtect = 0x0012;
inline constexpr std::uint16_t kPassword = 0x0013;
inline constexpr std::uint16_t kProt4Rev = 0x01AF;
inline constexpr std::uint16_t kProt4RevPass = 0x01BC;
inline constexpr std::uint16_t kWindow1 = 0x003D;
inline constexpr std::uint16_t kBackup = 0x0040;
inline constexpr std::uint16_t kHideObj = 0x008D;
inline constexpr std::uint16_t kDateMode = 0x0022;
inline constexpr std::uint16_t kPrecision = 0x000E;
inline constexpr std::uint16_t kRefreshAll = 0x01B7;
inline constexpr std::uint16_t kBookBool = 0x00DA;
inline constexpr std::uint16_t kFont = 0x0031;
inline constexpr std::uint16_t kFormat = 0x041E;
inline constexpr std::uint16_t kXf = 0x00E0;
inline constexpr std::uint16_t kStyle = 0x0293;
inline constexpr std::uint16_t kUsesElfs = 0x0160;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kExtSst = 0x00FF;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kName = 0x0018;
inline constexpr std::uint16_t kExternSheet = 0x0017;
inline constexpr std::uint16_t kSupBook = 0x01AE;
inline constexpr std::uint16_t kTabId = 0x013D;
// Worksheet
inline constexpr std::uint16_t kIndex = 0x020B;
inline constexpr std::uint16_t kCalcMode = 0x000D;
inline constexpr std::uint16_t kCalcCount = 0x000C;
inline constexpr std::uint16_t kRefMode = 0x000F;
inline constexpr std::uint16_t kIteration = 0x0011;
inline constexpr std::uint16_t kDelta = 0x0010;
inline constexpr std::uint16_t kSaveRecalc = 0x005F;
inline constexpr std::uint16_t kPrintHeaders = 0x002A;
inline constexpr std::uint16_t kPrintGridlines = 0x002B;
inline constexpr std::uint16_t kGridSet = 0x0082;
inline constexpr std::uint16_t kGuts = 0x0080;
inline constexpr std::uint16_t kWsBool = 0x0081;
inline constexpr std::uint16_t kHCenter = 0x0083;
inline constexpr std::uint16_t kVCenter = 0x0084;
inline constexpr std::uint16_t kWindow2 = 0x023E;
inline constexpr std::uint16_t kPane = 0x0041;
inline constexpr std::uint16_t kSetup = 0x00A1;
inline constexpr std::uint16_t kDefColWidth = 0x0055;
inline constexpr std::uint16_t kColInfo = 0x007D;
inline constexpr std::uint16_t kDefaultRowHeight = 0x0225;
inline constexpr std::uint16_t kDimensions = 0x0200;
inline constexpr std::uint16_t kRow = 0x0208;
inline constexpr std::uint16_t kDbCell = 0x00D7;
inline constexpr std::uint16_t kBlank = 0x0201;
inline constexpr std::uint16_t kMulBlank = 0x00BE;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kBoolErr = 0x0205;
inline constexpr std::uint16_t kFormula = 0x0006;
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kShrFmla = 0x04BC;
inline constexpr std::uint16_t kArray = 0x0221;
inline constexpr std::uint16_t kTable = 0x0236;
}  // namespace rec

struct RecordHeader {
  std::uint16_t type = 0;
  std::size_t length = 0;
};

inline RecordHeader ReadRecordHeader(const std::uint8_t* header) {
  return {static_cast<std::uint16_t>(header[0] | header[1] << 8),
          static_cast<std::size_t>(header[2] | header[3] << 8)};
}

struct RecordView {
  std::uint16_t type = 0;
  std::size_t offset = 0;  // of the record header
  std::span<const std::uint8_t> data;
  std::size_t End() const { return offset + kRecordHeaderSize + data.size(); }
};

// Walks records from `begin`; a header or data running past the end, or
// data longer than BIFF8 allows, is a damaged file.
class RecordCursor {
 public:
  RecordCursor(std::span<const std::uint8_t> bytes, std::size_t begin = 0)
      : bytes_(bytes), pos_(begin) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Position() const { return pos_; }
  // Inline: a sheet holds millions of records, and every pass walks them all.
  RecordView Next() {
    if (pos_ > bytes_.size() || bytes_.size() - pos_ < kRecordHeaderSize) Damaged();
    const RecordHeader header = ReadRecordHeader(bytes_.data() + pos_);
    // BIFF8 records hold at most kMaxRecordData bytes; a longer one could
    // not be written back.
    if (header.length > kMaxRecordData ||
        bytes_.size() - pos_ - kRecordHeaderSize < header.length) {
      Damaged();
    }
    RecordView r;
    r.type = header.type;
    r.offset = pos_;
    r.data = bytes_.subspan(pos_ + kRecordHeaderSize, header.length);
    pos_ += kRecordHeaderSize + header.length;
    return r;
  }

 private:
  [[noreturn]] static void Damaged();

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
};

// Writes records end to end at the end of `out`: Begin, put the fields,
// Commit. Data past what one record holds goes on in CONTINUE records; a
// field is never parted, a run of bytes put with Bytes may be.
class RecordWriter {
 public:
  explicit RecordWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  RecordWriter& Begin(std::uint16_t type);
  RecordWriter& U8(std::uint8_t v) { return Field(&v, 1); }
  RecordWriter& U16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    return Field(b, 2);
  }
  RecordWriter& U32(std::uint32_t v) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return Field(b, 4);
  }
  RecordWriter& F64(double v) {
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    return Field(b, 8);
  }
  RecordWriter& U16s(std::initializer_list<std::uint16_t> values) {
    for (std::uint16_t v : values) U16(v);
    return *this;
  }
  RecordWriter& Bytes(std::span<const std::uint8_t> b);
  // A short record of fixed fields, given whole: a sheet writes one per
  // cell, which field by field costs several times more.
  template <std::size_t N>
  void Whole(std::uint16_t type, const std::array<std::uint8_t, N>& data) {
    static_assert(N <= kMaxRecordData, "a record that fits one record");
    if (header_ != kClosed) Misused("BIFF record begun inside another");
    std::array<std::uint8_t, kRecordHeaderSize + N> record;
    record[0] = static_cast<std::uint8_t>(type);
    record[1] = static_cast<std::uint8_t>(type >> 8);
    record[2] = static_cast<std::uint8_t>(N);
    record[3] = static_cast<std::uint8_t>(N >> 8);
    std::copy(data.begin(), data.end(), record.begin() + kRecordHeaderSize);
    out_.insert(out_.end(), record.begin(), record.end());
  }
  RecordWriter& Zeros(std::size_t n);
  // Ends the record, writing its length into its header.
  void Commit() {
    if (header_ == kClosed) Misused("BIFF record committed twice");
    Close();
  }

  // Bytes the current record still takes.
  std::size_t Room() const { return kMaxRecordData - (out_.size() - header_ - kRecordHeaderSize); }
  // Ends the current record and goes on in a CONTINUE record.
  void Continue();
  // Where the next byte goes in `out`, and how far that is from the start
  // of its record's header.
  std::size_t Position() const { return out_.size(); }
  std::size_t OffsetInRecord() const { return out_.size() - header_; }

 private:
  static constexpr std::size_t kClosed = SIZE_MAX;
  // Field and Commit are inline: an append writes a record per cell.
  RecordWriter& Field(const std::uint8_t* b, std::size_t n) {
    if (header_ == kClosed) Misused("BIFF field outside a record");
    if (Room() < n) Continue();
    out_.insert(out_.end(), b, b + n);
    return *this;
  }
  void Close() {
    const std::size_t length = out_.size() - header_ - kRecordHeaderSize;
    PutU16(out_, header_ + 2, static_cast<std::uint16_t>(length));
    header_ = kClosed;
  }
  [[noreturn]] static void Misused(const char* what);

  std::vector<std::uint8_t>& out_;
  std::size_t header_ = kClosed;
};

}  // namespace xls
