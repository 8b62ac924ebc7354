#include "store/xls/sheet_records.h"

#include <cmath>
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
  // The integer form holds a whole number of 30 bits with its sign.
  if (v >= -536870912.0 && v <= 536870911.0 && v == std::trunc(v)) {
    return (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x02u;
  }
  return std::nullopt;
}

}  // namespace xls
