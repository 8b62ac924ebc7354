// Little-endian byte access for BIFF records (RecordWriter writes them). Reading never goes past
// the end of its data: a short read is a damaged file, reported as FormatError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "store/xls/cell.h"

namespace xls {

inline const char* const kDamaged = "文件已损坏或不完整，无法读取";
inline const char* const kUnreferenced =
    "工作簿中含有无法安全保留的内容：工作簿流中有无法识别的数据";

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t Remaining() const { return data_.size() - pos_; }
  std::size_t Position() const { return pos_; }

  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() {
    auto b = Take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t U32() {
    auto b = Take(4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  double F64() {
    auto b = Take(8);
    double v;
    std::memcpy(&v, b.data(), 8);
    return v;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (n > Remaining()) throw FormatError(kDamaged);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void Skip(std::size_t n) { Take(n); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

inline std::uint16_t GetU16(std::span<const std::uint8_t> d, std::size_t at) {
  ByteReader r(d);
  r.Skip(at);
  return r.U16();
}
inline std::uint32_t GetU32(std::span<const std::uint8_t> d, std::size_t at) {
  ByteReader r(d);
  r.Skip(at);
  return r.U32();
}

// Overwrites a value in place; `at` must lie inside the data.
inline void PutU16(std::span<std::uint8_t> d, std::size_t at, std::uint16_t v) {
  if (at + 2 > d.size()) throw FormatError(kDamaged);
  d[at] = static_cast<std::uint8_t>(v);
  d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::span<std::uint8_t> d, std::size_t at, std::uint32_t v) {
  if (at + 4 > d.size()) throw FormatError(kDamaged);
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace xls
