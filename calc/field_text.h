// Field texts: how the calculators read and write the text of a field.
// Texts are UTF-8 here; lengths are counted in the form the texts take in
// the Chinese code page (ASCII one byte, every other character two bytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

// A field is normally read as at most 14 bytes (a 15-byte buffer).
inline constexpr std::size_t kFieldBytes = 14;
// The permeability run reads its fields as up to 255 bytes.
inline constexpr std::size_t kLongFieldBytes = 255;

// Bytes the text takes in the Chinese code page.
std::size_t Cp936Length(std::string_view utf8);

// The longest prefix whose code-page form fits in maxBytes, never splitting
// a character. Invalid UTF-8 bytes count as one two-byte character each.
std::string CutToBytes(std::string_view utf8, std::size_t maxBytes);

// C atof in the C locale, whatever the process locale: leading blanks, sign,
// decimal or hexadecimal digits, exponent, "inf", "nan"; stops at the first
// character that cannot continue the number; no number gives 0.
double ParseNumber(std::string_view text);

// C atoi in the C locale (leading blanks, sign, decimal digits), defined for
// every text: values beyond the 32-bit range saturate at INT_MIN / INT_MAX.
int ParseInteger(std::string_view text);

// printf "%.<decimals>f" in the C locale ("." as the decimal mark, no
// grouping); non-finite values as the C library prints them ("inf", "-nan").
std::string FormatFixed(double value, int decimals);

// printf "%d" of a signed integer.
std::string FormatInteger(long long value);

// The numeric check of a field being left: every byte a digit or ".".
// An empty text passes.
bool PassesNumericCheck(std::string_view text);

// Text for a complement field: 100 minus the integer value of the source
// text, computed without overflow (100 - INT_MIN is 2147483748).
std::string ComplementText(std::string_view sourceText);

}  // namespace calc
