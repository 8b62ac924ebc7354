#include "base/number_text.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace base {
namespace {

// The C locale, created once. newlocale of "C" cannot fail in practice; if it
// ever did, the functions below fall back to the process locale.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// Switches the calling thread to the C locale for its lifetime and restores
// whatever the thread used before (its own locale or the global one).
class ScopedCLocale {
 public:
  ScopedCLocale() : active_(CLocale() != static_cast<locale_t>(0)) {
    if (active_) previous_ = uselocale(CLocale());
  }
  ~ScopedCLocale() {
    if (active_) uselocale(previous_);
  }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  bool active_;
  locale_t previous_ = static_cast<locale_t>(0);
};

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
  ScopedCLocale cLocale;
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  if (n < 0) return std::string();  // only for outputs beyond INT_MAX bytes
  const auto length = static_cast<std::size_t>(n);
  if (length < sizeof buffer) return std::string(buffer, length);
  // Longer than the buffer (e.g. 1e300 has 301 integer digits): never cut.
  std::string out(length + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
  out.resize(length);
  return out;
}

std::string FormatInteger(long long value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace base
