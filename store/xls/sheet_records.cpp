#include "store/xls/sheet_records.h"

#include <array>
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
  std::array<std::uint32_t, 2> candidates = {
      static_cast<std::uint32_t>(bits >> 32) & 0xFFFFFFFCu,
      (v >= -536870912.0 && v <= 536870911.0 && v == std::trunc(v))
          ? (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x02u
          : 0u};
  for (std::uint32_t rk : candidates) {
    double back = DecodeRk(rk);
    if (std::memcmp(&back, &v, sizeof v) == 0) return rk;
  }
  return std::nullopt;
}

}  // namespace xls
