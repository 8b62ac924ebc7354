// BIFF8 records: a 2-byte type, a 2-byte length and at most 8224 bytes of
// data, laid end to end in the Workbook stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace xls {

inline constexpr std::size_t kMaxRecordData = 8224;

namespace rec {
// Globals
inline constexpr std::uint16_t kBof = 0x0809;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kExtSst = 0x00FF;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kXf = 0x00E0;
inline constexpr std::uint16_t kName = 0x0018;
inline constexpr std::uint16_t kExternSheet = 0x0017;
inline constexpr std::uint16_t kSupBook = 0x01AE;
inline constexpr std::uint16_t kTabId = 0x013D;
// Worksheet
inline constexpr std::uint16_t kIndex = 0x020B;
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

struct RecordView {
  std::uint16_t type = 0;
  std::size_t offset = 0;  // of the record header
  std::span<const std::uint8_t> data;
  std::size_t End() const { return offset + 4 + data.size(); }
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
    if (pos_ > bytes_.size() || bytes_.size() - pos_ < 4) Damaged();
    const std::uint8_t* header = bytes_.data() + pos_;
    RecordView r;
    r.type = static_cast<std::uint16_t>(header[0] | header[1] << 8);
    const std::size_t length = static_cast<std::size_t>(header[2] | header[3] << 8);
    // BIFF8 records hold at most kMaxRecordData bytes; a longer one could
    // not be written back.
    if (length > kMaxRecordData || bytes_.size() - pos_ - 4 < length) Damaged();
    r.offset = pos_;
    r.data = bytes_.subspan(pos_ + 4, length);
    pos_ += 4 + length;
    return r;
  }

 private:
  [[noreturn]] static void Damaged();

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
};

void AppendRecord(std::vector<std::uint8_t>& out, std::uint16_t type,
                  std::span<const std::uint8_t> data);

}  // namespace xls
