#include "base/number_text.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

#include <locale.h>

namespace base {
namespace {

// The C locale, created once. newlocale of "C" cannot fail in practice; if it
// ever did, the functions below fall back to the process locale.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

__extension__ using Uint128 = unsigned __int128;

constexpr int kMostExactDecimals = 9;  // 10^9 times a 53-bit mantissa fits 128 bits
constexpr std::uint64_t kPowersOfTen[kMostExactDecimals + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
// The powers of ten a double holds exactly, as doubles: no conversion
// where they scale or divide one.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "00", "01", …, "99" in a row.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// |value| × 10^decimals rounded to the nearest whole number, a tie to the
// even one, computed exactly from the value's binary mantissa and exponent,
// as printf rounds; nullopt when the result exceeds 64 bits. The value is
// finite and decimals is 0..kMostExactDecimals.
std::optional<std::uint64_t> ScaledMagnitude(double value, int decimals) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int exponent = (biased == 0 ? 1 : biased) - 1075;  // value = mantissa × 2^exponent
  const std::uint64_t scale = kPowersOfTen[decimals];
  const Uint128 product = Uint128{mantissa} * scale;  // below 2^83
  Uint128 scaled;
  if (exponent >= 0) {
    if (exponent > 40) return std::nullopt;
    scaled = product << exponent;
  } else if (-exponent >= 84) {
    scaled = 0;  // below half of one
  } else {
    const int shift = -exponent;
    scaled = product >> shift;
    const Uint128 rest = product & ((Uint128{1} << shift) - 1);
    const Uint128 half = Uint128{1} << (shift - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  if (scaled > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return static_cast<std::uint64_t>(scaled);
}

// value × 10^decimals rounded to the nearest whole number, a tie to the
// even one, as ScaledMagnitude rounds it but in doubles, its sign aside:
// below 2^52 half of every whole number is a double, so the rounded
// product falls on the same side of each half as the exact one, and only
// when it falls on a half itself does the product's rounding error, which
// fma gives exactly, tell the side. nullopt where the product is larger.
std::optional<double> ScaledWhole(double value, int decimals) {
  const double scale = kExactPowersOfTen[decimals];
  const double product = value * scale;
  if (!(std::fabs(product) < 0x1p52)) return std::nullopt;
  // Adding 2^52 leaves no bit below the units: the sum is rounded to a
  // whole number, a tie to the even one, and taking 2^52 away again is
  // exact.
  const double shift = std::copysign(0x1p52, product);
  const double whole = (product + shift) - shift;
  if (std::fabs(product - whole) != 0.5) return whole;
  const double error = std::fma(value, scale, -product);
  if (error == 0) return whole;
  return error > 0 ? product + 0.5 : product - 0.5;
}

// |value| × 10^decimals rounded as printf rounds it, by whichever of the
// two exact reckonings reaches it; nullopt beyond 64 bits. The value is
// finite and decimals is 0..kMostExactDecimals. ScaledWhole first: a dozen
// operations where ScaledMagnitude's 128 bits take a few dozen, and the
// chain formats twenty numbers a sample.
std::optional<std::uint64_t> ExactScaled(double value, int decimals) {
  if (const std::optional<double> whole = ScaledWhole(std::fabs(value), decimals)) {
    return static_cast<std::uint64_t>(*whole);
  }
  return ScaledMagnitude(value, decimals);
}

// The digits of a scaled magnitude with the decimal point set in, written
// to end just before `end`; gives where they start. Written from the last
// digit back, two at a time, so that each pair costs one division by a
// constant, in 32 bits where the magnitude fits them (half the operations
// of 64).
template <typename Whole>
char* WriteFixedDigits(char* end, Whole scaled, int decimals) {
  char* at = end;
  const auto putPair = [&](Whole pair) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * pair, 2);
  };
  int fractionDigits = decimals;
  for (; fractionDigits >= 2; fractionDigits -= 2, scaled /= 100) putPair(scaled % 100);
  if (fractionDigits == 1) {
    *--at = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (decimals > 0) *--at = '.';
  for (; scaled >= 100; scaled /= 100) putPair(scaled % 100);
  if (scaled >= 10) {
    putPair(scaled);
  } else {
    *--at = static_cast<char>('0' + scaled);
  }
  return at;
}

// The longest text the exact reckoning writes: a sign, 20 digits, the point.
constexpr std::size_t kLongestExactText = 22;

// The text of a value whose scaled magnitude is known, written to end just
// before `end` (which has kLongestExactText bytes before it).
char* WriteScaledFixed(char* end, double value, std::uint64_t scaled, int decimals) {
  char* const at = scaled <= std::numeric_limits<std::uint32_t>::max()
                       ? WriteFixedDigits(end, static_cast<std::uint32_t>(scaled), decimals)
                       : WriteFixedDigits(end, scaled, decimals);
  if (!std::signbit(value)) return at;
  *(at - 1) = '-';
  return at - 1;
}

// printf's "%.<decimals>f" of the value written to end just before `end`
// (which has kLongestExactText bytes before it), by the exact reckoning;
// nullptr where that does not reach (not finite, more than
// kMostExactDecimals decimals, beyond 64 bits): to_chars's general path
// takes those. decimals is not negative.
char* WriteExactFixed(char* end, double value, int decimals) {
  if (!std::isfinite(value) || decimals > kMostExactDecimals) return nullptr;
  const std::optional<std::uint64_t> scaled = ExactScaled(value, decimals);
  return scaled ? WriteScaledFixed(end, value, *scaled, decimals) : nullptr;
}

// The general path: to_chars is locale-free and gives the exactly rounded
// digits, as printf does.
void AppendGeneralFixed(std::string& out, double value, int decimals) {
  char buffer[128];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error == std::errc()) {
    out.append(buffer, end);
    return;
  }
  // Longer than the buffer (e.g. 1e300 has 301 integer digits): never cut.
  // Sign, the integer digits of the largest double, point and decimals.
  const std::size_t longest =
      3 + std::numeric_limits<double>::max_exponent10 + static_cast<std::size_t>(decimals);
  const std::size_t from = out.size();
  out.resize(from + longest);
  end = std::to_chars(out.data() + from, out.data() + out.size(), value, std::chars_format::fixed,
                      decimals)
            .ptr;
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint64_t kExactWholeLimit = std::uint64_t{1} << 53;  // whole numbers below it are exact doubles
constexpr std::size_t kMostWholeDigits = 19;  // any 19 digits make a whole number below 2^64

// Digits with at most one point and no exponent, as a batch's inputs are,
// whose digits make a whole number below 2^53 with at most 22 decimals:
// the whole number and the power of ten are both exact doubles, so the one
// rounding, the division's, gives the double nearest to the digits, as
// from_chars does, in a few operations a digit. nullopt for any other
// text, which from_chars reads.
std::optional<double> ShortDecimal(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  std::uint64_t whole = 0;
  // Up to 19 digits the whole number cannot pass 64 bits, so it is checked
  // against 2^53 once, after the digits, not at each.
  const auto readDigits = [&] {
    const char* const first = at;
    for (; at != end && IsDecimalDigit(*at); ++at) whole = whole * 10 + static_cast<std::uint64_t>(*at - '0');
    return static_cast<std::size_t>(at - first);
  };
  const std::size_t integerDigits = readDigits();
  std::size_t decimals = 0;
  if (at != end && *at == '.') {
    ++at;
    decimals = readDigits();
  }
  const std::size_t digits = integerDigits + decimals;
  if (digits == 0 || digits > kMostWholeDigits || whole >= kExactWholeLimit) return std::nullopt;
  if (decimals >= std::size(kExactPowersOfTen)) return std::nullopt;
  if (at != end && (*at == 'e' || *at == 'E')) return std::nullopt;
  return static_cast<double>(whole) / kExactPowersOfTen[decimals];
}

// A plain decimal number at the start of the text, as atof reads it, by
// from_chars: both give the double nearest to the digits, and from_chars
// in a fraction of strtod's time (a batch reads dozens per sample).
// nullopt for what only strtod reads alike: hexadecimal digits, "inf" and
// "nan", no digits at all, and values beyond the range of normal doubles.
std::optional<double> PlainDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsCSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at >= text.size()) return std::nullopt;
  const bool hexadecimal = text[at] == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X');
  if (hexadecimal || !(IsDecimalDigit(text[at]) || text[at] == '.')) return std::nullopt;
  if (const std::optional<double> decimal = ShortDecimal(text.substr(at))) return negative ? -*decimal : *decimal;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc() || !(std::fabs(value) >= std::numeric_limits<double>::min() || value == 0)) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

double ParseNumber(std::string_view text) {
  if (const std::optional<double> plain = PlainDecimal(text)) return *plain;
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

void AppendFixed(std::string& out, double value, int decimals) {
  // A negative count of decimals is taken as 0 (printf would take it as 6).
  if (decimals < 0) decimals = 0;
  char text[kLongestExactText];
  char* const end = text + sizeof text;
  if (const char* const start = WriteExactFixed(end, value, decimals)) {
    out.append(start, static_cast<std::size_t>(end - start));
  } else {
    AppendGeneralFixed(out, value, decimals);
  }
}

std::string FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;  // as AppendFixed takes it
  // Made from the digits at once, without appending to an empty text: the
  // chain and a batch's results make dozens a sample.
  char text[kLongestExactText];
  char* const end = text + sizeof text;
  if (const char* const start = WriteExactFixed(end, value, decimals)) {
    return std::string(start, static_cast<std::size_t>(end - start));
  }
  std::string general;
  AppendGeneralFixed(general, value, decimals);
  return general;
}

namespace {

// The number of a whole number of 10^-decimals: its digits and the power of
// ten are both exact doubles, so the one rounding, the division's, is the
// nearest double to the text. A value that rounds to zero keeps its sign,
// as "-0.000000" does.
double ReadBack(double scaled, int decimals, double value) {
  return std::copysign(scaled / kExactPowersOfTen[decimals], value);
}

}  // namespace

double RoundedToDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;  // as AppendFixed takes it
  if (decimals <= kMostExactDecimals) {
    if (const std::optional<double> whole = ScaledWhole(value, decimals)) return ReadBack(*whole, decimals, value);
  }
  const std::string text = FormatFixed(value, decimals);
  double read = 0;
  std::from_chars(text.data(), text.data() + text.size(), read);
  return read;
}

double AppendFixedAndRead(std::string& out, double value, int decimals) {
  if (decimals < 0) decimals = 0;  // as AppendFixed takes it
  if (std::isfinite(value) && decimals <= kMostExactDecimals) {
    if (const std::optional<double> whole = ScaledWhole(std::fabs(value), decimals)) {
      char text[kLongestExactText];
      char* const end = text + sizeof text;
      const char* const start = WriteScaledFixed(end, value, static_cast<std::uint64_t>(*whole), decimals);
      out.append(start, static_cast<std::size_t>(end - start));
      return ReadBack(*whole, decimals, value);
    }
  }
  AppendFixed(out, value, decimals);
  return RoundedToDecimals(value, decimals);
}

std::string FormatInteger(long long value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ShortestText(double value) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace base
