// Field texts: code-page lengths, C-locale parsing and formatting, the
// numeric check and the complement.
#include "calc/field_text.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace calc {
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

bool IsContinuation(unsigned char b) { return (b & 0xC0u) == 0x80u; }

// Length in bytes of the well-formed UTF-8 sequence starting at s[i], or 0
// when the byte at s[i] does not start one (stray continuation byte,
// overlong form, surrogate, beyond U+10FFFF, truncated sequence).
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  const auto byteAt = [&](std::size_t k) {
    return static_cast<unsigned char>(s[k]);
  };
  const unsigned char b0 = byteAt(i);
  const std::size_t left = s.size() - i;
  if (b0 < 0x80u) return 1;
  if (b0 >= 0xC2u && b0 <= 0xDFu) {
    return (left >= 2 && IsContinuation(byteAt(i + 1))) ? 2 : 0;
  }
  if (b0 >= 0xE0u && b0 <= 0xEFu) {
    if (left < 3) return 0;
    const unsigned char b1 = byteAt(i + 1);
    const unsigned char lo = (b0 == 0xE0u) ? 0xA0u : 0x80u;
    const unsigned char hi = (b0 == 0xEDu) ? 0x9Fu : 0xBFu;
    if (b1 < lo || b1 > hi || !IsContinuation(byteAt(i + 2))) return 0;
    return 3;
  }
  if (b0 >= 0xF0u && b0 <= 0xF4u) {
    if (left < 4) return 0;
    const unsigned char b1 = byteAt(i + 1);
    const unsigned char lo = (b0 == 0xF0u) ? 0x90u : 0x80u;
    const unsigned char hi = (b0 == 0xF4u) ? 0x8Fu : 0xBFu;
    if (b1 < lo || b1 > hi || !IsContinuation(byteAt(i + 2)) ||
        !IsContinuation(byteAt(i + 3))) {
      return 0;
    }
    return 4;
  }
  return 0;
}

// Walks the text character by character: calls visit(utf8Bytes, cp936Bytes)
// for each; visit returns false to stop.
template <typename Visit>
void ForEachCharacter(std::string_view s, Visit visit) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = SequenceLength(s, i);
    const std::size_t utf8Bytes = (n == 0) ? 1 : n;      // invalid: the byte alone
    const std::size_t codePageBytes = (n == 1) ? 1 : 2;  // ASCII 1, all else 2
    if (!visit(utf8Bytes, codePageBytes)) return;
    i += utf8Bytes;
  }
}

}  // namespace

std::size_t Cp936Length(std::string_view utf8) {
  std::size_t total = 0;
  ForEachCharacter(utf8, [&](std::size_t, std::size_t codePageBytes) {
    total += codePageBytes;
    return true;
  });
  return total;
}

std::string CutToBytes(std::string_view utf8, std::size_t maxBytes) {
  std::size_t kept = 0;   // UTF-8 bytes kept
  std::size_t width = 0;  // code-page bytes kept
  ForEachCharacter(utf8, [&](std::size_t utf8Bytes, std::size_t codePageBytes) {
    if (codePageBytes > maxBytes - width) return false;
    width += codePageBytes;
    kept += utf8Bytes;
    return true;
  });
  return std::string(utf8.substr(0, kept));
}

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

bool PassesNumericCheck(std::string_view text) {
  for (const char ch : text) {
    if (!((ch >= '0' && ch <= '9') || ch == '.')) return false;
  }
  return true;
}

std::string ComplementText(std::string_view sourceText) {
  const std::int64_t complement =
      std::int64_t{100} - static_cast<std::int64_t>(ParseInteger(sourceText));
  return FormatInteger(static_cast<long long>(complement));
}

}  // namespace calc
