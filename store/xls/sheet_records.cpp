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
