#include "store/xls/sheet_records.h"

#include <cstring>

namespace xls {

double DecodeRk(std::uint32_t rk) {
  double v;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 0x01) ? v / 100 : v;
}

std::optional<std::uint32_t> EncodeRk(double v) {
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

namespace {

// The row, column and format that every cell record begins with.
template <std::size_t N>
std::array<std::uint8_t, N> CellData(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  std::array<std::uint8_t, N> data{};
  PutU16(data, 0, row);
  PutU16(data, 2, col);
  PutU16(data, 4, xf);
  return data;
}

}  // namespace

void PutTextCell(RecordWriter& w, std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                 std::uint32_t sstIndex) {
  auto data = CellData<10>(row, col, xf);
  PutU32(data, 6, sstIndex);
  w.Whole(rec::kLabelSst, data);
}

void PutNumberCell(RecordWriter& w, std::uint16_t row, std::uint16_t col, std::uint16_t xf, double number) {
  if (const std::optional<std::uint32_t> rk = EncodeRk(number)) {
    auto data = CellData<10>(row, col, xf);
    PutU32(data, 6, *rk);
    w.Whole(rec::kRk, data);
  } else {
    auto data = CellData<14>(row, col, xf);
    std::memcpy(data.data() + 6, &number, sizeof number);  // little-endian, as F64 writes it
    w.Whole(rec::kNumber, data);
  }
}

}  // namespace xls
