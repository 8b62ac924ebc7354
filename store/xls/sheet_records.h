// What the three jobs on a sheet's substream share - reading it, appending
// to it and making an empty one: its walk at its own level and the forms
// of its cell records.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "store/xls/bytes.h"
#include "store/xls/records.h"

namespace xls {

inline constexpr std::uint16_t kWorksheetType = 0x0010;
inline constexpr std::size_t kMaxColumns = 256;
inline constexpr std::size_t kRowsPerBlock = 32;
inline constexpr std::size_t kRowRecordSize = kRecordHeaderSize + 16;
inline constexpr std::size_t kIndexFixedSize = 16;

// ---- walking a substream ----

// The records of one substream at its own level: embedded substreams
// (charts) between their BOF and EOF are passed over.
class TopLevelRecords {
 public:
  explicit TopLevelRecords(std::span<const std::uint8_t> sheet) : cursor_(sheet) {
    RecordView bof = cursor_.Next();
    if (bof.type != rec::kBof) throw FormatError(kDamaged);
    bof_ = bof;
  }
  // Resumes the walk at `at`, a record of the substream's own level.
  TopLevelRecords(std::span<const std::uint8_t> sheet, std::size_t at) : cursor_(sheet, at) {}
  const RecordView& Bof() const { return bof_; }
  // False after the substream's EOF.
  bool Next(RecordView& out) {
    while (!done_) {
      RecordView r = cursor_.Next();
      if (r.type == rec::kBof) {
        ++depth_;
      } else if (r.type == rec::kEof) {
        if (depth_ == 0) {
          done_ = true;
          eof_ = r;
          return false;
        }
        --depth_;
      } else if (depth_ == 0) {
        out = r;
        return true;
      }
    }
    return false;
  }
  const RecordView& Eof() const { return eof_; }

 private:
  RecordCursor cursor_;
  RecordView bof_;
  RecordView eof_;
  int depth_ = 0;
  bool done_ = false;
};

// ---- cell records ----

enum class Placement { RowHead, Cell, Attached, DbCell, Other };

inline Placement PlacementOf(std::uint16_t type) {
  switch (type) {
    case rec::kRow:
      return Placement::RowHead;
    case rec::kBlank:
    case rec::kMulBlank:
    case rec::kNumber:
    case rec::kRk:
    case rec::kMulRk:
    case rec::kLabelSst:
    case rec::kLabel:
    case rec::kRString:
    case rec::kBoolErr:
    case rec::kFormula:
      return Placement::Cell;
    // Records that belong to the formula cell before them.
    case rec::kString:
    case rec::kShrFmla:
    case rec::kArray:
    case rec::kTable:
    case rec::kContinue:
      return Placement::Attached;
    case rec::kDbCell:
      return Placement::DbCell;
    default:
      return Placement::Other;
  }
}

struct CellSpan {
  std::uint16_t row = 0;
  std::uint16_t firstCol = 0;
  std::uint16_t lastCol = 0;
  bool hasValue = false;
};

// Inline and plain: a sheet holds millions of cell records, and every walk
// describes each.
inline CellSpan DescribeCell(const RecordView& r) {
  if (r.data.size() < 4) throw FormatError(kDamaged);
  const std::uint8_t* d = r.data.data();
  CellSpan span;
  span.row = static_cast<std::uint16_t>(d[0] | d[1] << 8);
  span.firstCol = span.lastCol = static_cast<std::uint16_t>(d[2] | d[3] << 8);
  span.hasValue = r.type != rec::kBlank && r.type != rec::kMulBlank;
  if (r.type == rec::kMulRk || r.type == rec::kMulBlank) {
    std::size_t itemSize = r.type == rec::kMulRk ? 6 : 2;
    if (r.data.size() < 6 + itemSize || (r.data.size() - 6) % itemSize != 0) {
      throw FormatError(kDamaged);
    }
    std::size_t count = (r.data.size() - 6) / itemSize;
    span.lastCol = GetU16(r.data, r.data.size() - 2);
    if (span.lastCol < span.firstCol || span.lastCol - span.firstCol + 1u != count) {
      throw FormatError(kDamaged);
    }
  }
  if (span.lastCol >= kMaxColumns) throw FormatError(kDamaged);
  return span;
}

double DecodeRk(std::uint32_t rk);
// The RK form of `v` when it holds `v` exactly without scaling. Inline:
// every number an append writes asks it.
inline std::optional<std::uint32_t> EncodeRk(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The float form keeps the double's top 30 bits: exact when the other 34
  // are zero.
  constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 34) - 1;
  if ((bits & kDroppedBits) == 0) return static_cast<std::uint32_t>(bits >> 32);
  // The integer form holds a whole number of 30 bits with its sign. In
  // that range the conversion to an integer only drops a fraction, so the
  // value is whole when it converts back unchanged: one conversion each
  // way, where a call to trunc costs several times that.
  if (v >= -536870912.0 && v <= 536870911.0) {
    const auto whole = static_cast<std::int32_t>(v);
    if (static_cast<double>(whole) == v) return (static_cast<std::uint32_t>(whole) << 2) | 0x02u;
  }
  return std::nullopt;
}

// Little-endian fields written one after another into room made for
// them: a sheet's cells are written a record at a time, and a record
// writer's checks per field would cost several times the bytes. On a
// little-endian machine a field's bytes are its value's own, copied in
// one store each.
static_assert(std::endian::native == std::endian::little, "cell fields are copied as the machine holds them");
class CellBytes {
 public:
  explicit CellBytes(std::uint8_t* at) : at_(at) {}
  CellBytes& U16(std::uint16_t v) { return Put(v); }
  CellBytes& U32(std::uint32_t v) { return Put(v); }
  CellBytes& F64(double v) { return Put(v); }
  // A record's header, for `length` bytes of data to follow.
  CellBytes& Header(std::uint16_t type, std::size_t length) {
    return U16(type).U16(static_cast<std::uint16_t>(length));
  }
  // The row, column and format that every cell record begins with.
  CellBytes& Place(std::uint16_t row, std::uint16_t col, std::uint16_t xf) { return U16(row).U16(col).U16(xf); }
  std::uint8_t* End() const { return at_; }

 private:
  template <class Field>
  CellBytes& Put(Field v) {
    std::memcpy(at_, &v, sizeof v);
    at_ += sizeof v;
    return *this;
  }

  std::uint8_t* at_;
};

// The largest record of one value cell: a NUMBER, its row, column, format
// and the double.
inline constexpr std::size_t kLargestCellRecord = kRecordHeaderSize + 14;

// The record of one value cell: LABELSST for a shared string, RK for a
// number that form holds exactly, NUMBER otherwise.
inline void PutTextCell(CellBytes& w, std::uint16_t row, std::uint16_t col, std::uint16_t xf, std::uint32_t sstIndex) {
  w.Header(rec::kLabelSst, 10).Place(row, col, xf).U32(sstIndex);
}
inline void PutNumberCell(CellBytes& w, std::uint16_t row, std::uint16_t col, std::uint16_t xf, double number) {
  if (const std::optional<std::uint32_t> rk = EncodeRk(number)) {
    w.Header(rec::kRk, 10).Place(row, col, xf).U32(*rk);
  } else {
    w.Header(rec::kNumber, 14).Place(row, col, xf).F64(number);
  }
}

// A record, header and all, as it lies in `from`.
inline std::span<const std::uint8_t> WholeRecord(std::span<const std::uint8_t> from,
                                                 const RecordView& r) {
  return from.subspan(r.offset, r.End() - r.offset);
}

}  // namespace xls
