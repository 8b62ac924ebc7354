#include "base/number_text.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace base {
namespace {

// The C locale, created once. newlocale of "C" cannot fail in practice; if it
// ever did, the functions below fall back to the process locale.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

double ParseNumber(std::string_view text) {
  const std::string copy(text);  // NUL-terminated, and no NUL inside matters:
                                 // strtod stops at an embedded NUL as atof would.
  const int savedErrno = errno;
  const locale_t c = CLocale();
  const double value = (c != static_cast<locale_t>(0))
                           ? strtod_l(copy.c_str(), nullptr, c)
                           : std::strtod(copy.c_str(), nullptr);
  errno = savedErrno;
  return value;
}

int ParseInteger(std::string_view text) {
  const std::string copy(text);
  const int savedErrno = errno;
  const locale_t c = CLocale();
  // strtol saturates at LONG_MIN / LONG_MAX itself; the clamp below maps the
  // long range onto the int range.
  const long value = (c != static_cast<locale_t>(0))
                         ? strtol_l(copy.c_str(), nullptr, 10, c)
                         : std::strtol(copy.c_str(), nullptr, 10);
  errno = savedErrno;
  if (value > static_cast<long>(INT_MAX)) return INT_MAX;
  if (value < static_cast<long>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

std::string FormatFixed(double value, int decimals) {
  // A negative count of decimals is taken as 0 (printf would take it as 6).
  if (decimals < 0) decimals = 0;
  // to_chars is locale-free and gives the exactly rounded digits, as printf
  // does, at a fraction of its cost: a grid write formats thousands.
  char buffer[128];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error == std::errc()) return std::string(buffer, end);
  // Longer than the buffer (e.g. 1e300 has 301 integer digits): never cut.
  // Sign, the integer digits of the largest double, point and decimals.
  const std::size_t longest =
      3 + std::numeric_limits<double>::max_exponent10 + static_cast<std::size_t>(decimals);
  std::string out(longest, '\0');
  end = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed,
                      decimals)
            .ptr;
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

std::string FormatInteger(long long value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace base
