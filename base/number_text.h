// Numbers as text in the C locale, whatever the process locale: "." is the
// decimal mark and nothing is grouped.
#pragma once

#include <string>
#include <string_view>

namespace base {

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
// The same text put at the end of `out`, for a caller that builds a long text.
void AppendFixed(std::string& out, double value, int decimals);

// The number the text FormatFixed(value, decimals) stands for, read back
// as the double nearest to it, as from_chars reads it: where the digits fit
// 53 bits, computed without writing them out. A value that is not finite
// is itself.
double RoundedToDecimals(double value, int decimals);

// AppendFixed's text of a value put at the end of `out`, and
// RoundedToDecimals's number of it, the digits reckoned once for both: for
// a caller that shows a result and reads it back, as the calculator chain
// does with every one, straight into the text that keeps it.
double AppendFixedAndRead(std::string& out, double value, int decimals);

// The shortest text that reads back as the same double, as a spreadsheet's
// General format shows a number ("0.1", "1e-07").
std::string ShortestText(double value);

// printf "%d" of a signed integer.
std::string FormatInteger(long long value);

}  // namespace base
