// atof / atoi semantics and printf formatting, in the C locale whatever the
// process locale.
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <string_view>

#include "tests/base/german_locale.h"

namespace {

using base::FormatFixed;
using base::FormatInteger;
using base::ParseInteger;
using base::ParseNumber;
using base::ShortestText;

// ---------------------------------------------------------------- atof

struct NumberCase {
  const char* text;
  double value;
};

TEST(ParseNumber, HasAtofSemantics) {
  const NumberCase cases[] = {
      {"2.65", 2.65},
      {"2.65abc", 2.65},       // stops at the first character that cannot continue
      {"52.8302%", 52.8302},   // the K% text of the porosity run
      {"35.5%", 35.5},
      {".", 0.0},
      {"", 0.0},
      {"abc", 0.0},
      {"%5", 0.0},
      {"1e5", 100000.0},
      {"1e", 1.0},
      {" -3", -3.0},
      {"\t+4.5", 4.5},
      {"0x10", 16.0},          // hexadecimal, as C atof reads it
      {"0x1p3", 8.0},
      {"1.2.3", 1.2},
      {"2,5", 2.0},            // a comma never is a decimal mark
      {"-0", -0.0},
      {"1e400", HUGE_VAL},     // out of range: atof gives HUGE_VAL
      {"0.0000076614", 0.0000076614},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_TRUE(std::signbit(ParseNumber("-0")));
}

TEST(ParseNumber, InfinityAndNan) {
  EXPECT_EQ(ParseNumber("inf"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseNumber("-INFINITY"), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(ParseNumber("nan")));
  EXPECT_TRUE(std::isnan(ParseNumber("NAN(123)")));
}

// Every text read as C's strtod reads it in the C locale, bit for bit: the
// plain decimals a batch reads by the dozen, and texts made to trip a
// reader of its own (signs, points, exponents, blanks, long digit runs,
// values at and beyond the ends of the double range).
TEST(ParseNumber, GivesStrtodsBitsForAnyText) {
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  ASSERT_NE(c, static_cast<locale_t>(0));
  const auto expectStrtods = [c](const std::string& text) {
    const double expected = strtod_l(text.c_str(), nullptr, c);
    const double read = ParseNumber(text);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << '"' << text << '"';
  };
  for (const char* text : {"0", "-0", "+0", "+-5", "-+5", " \n\v\f\r7", "1e-400", "-1e-400", "4.9e-324", "2.2250738585072011e-308",
                           "2.2250738585072014e-308", "1.7976931348623157e308", "1.7976931348623159e308", "9007199254740993",
                           "0.1000000000000000055511151231257827", "123456789012345678901234567890", "1e22", "1e23",
                           "00000000000000000000000000001.5", ".e5", "5.e", "5.e-", "0X", "0x", "-.5", "- 5", "1_000"}) {
    expectStrtods(text);
  }
  std::mt19937_64 random(20261221);
  const std::string alphabet = "0123456789.eE+- x";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const std::size_t length = random() % 12;
    for (std::size_t j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    expectStrtods(text);
  }
  std::uniform_real_distribution<double> lab(-1000, 1000);
  for (int i = 0; i < 20000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 17), lab(random));
    expectStrtods(text);
    std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 20), std::bit_cast<double>(random()));
    expectStrtods(text);
  }
  freelocale(c);
}

// Plain decimals are read by a short path while their digits make a whole
// number below 2^53 and fit 64 bits: digit runs around both limits, the
// point anywhere in them, leading zeros, and what may follow, bit for bit
// as strtod reads them.
TEST(ParseNumber, GivesStrtodsBitsAroundTheShortPathsLimits) {
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  ASSERT_NE(c, static_cast<locale_t>(0));
  std::mt19937_64 random(2214);
  struct Run {
    const char* name;
    std::string (*digits)(std::mt19937_64& random);
  };
  const Run runs[] = {
      {"15 to 17 digits, about 2^53", [](std::mt19937_64& r) {
         std::string text = std::to_string((std::uint64_t{1} << 53) - 3 + r() % 7);
         if (r() % 2) text.erase(0, 1);
         return text;
       }},
      {"18 to 21 digits, about 2^64", [](std::mt19937_64& r) {
         std::string text = std::to_string(r());
         while (text.size() < 18 + r() % 4) text += static_cast<char>('0' + r() % 10);
         return text;
       }},
      {"leading zeros before few digits", [](std::mt19937_64& r) {
         std::string text(r() % 24, '0');
         text += std::to_string(r() % 100000);
         return text;
       }},
      {"up to 25 digits of any kind", [](std::mt19937_64& r) {
         std::string text;
         for (std::size_t n = 1 + r() % 25; n > 0; --n) text += static_cast<char>('0' + r() % 10);
         return text;
       }},
  };
  const char* const tails[] = {"", "%", "e5", "E-3", ".", "x", "5.5"};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    for (int i = 0; i < 5000; ++i) {
      const std::string digits = run.digits(random);
      const bool point = random() % 4 != 0;
      const std::size_t beforePoint = point ? random() % (digits.size() + 1) : digits.size();
      std::string text = random() % 3 == 0 ? (random() % 2 ? "-" : " +") : "";
      for (std::size_t k = 0; k < digits.size(); ++k) {
        if (point && k == beforePoint) text += '.';
        text += digits[k];
      }
      if (point && beforePoint == digits.size()) text += '.';
      text += tails[random() % std::size(tails)];
      const double expected = strtod_l(text.c_str(), nullptr, c);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(ParseNumber(text)), std::bit_cast<std::uint64_t>(expected))
          << '"' << text << '"';
    }
  }
  freelocale(c);
}

TEST(ParseNumber, ReadsOnlyTheViewNotTheBytesBeyondIt) {
  const char storage[] = "2.65123";
  EXPECT_EQ(ParseNumber(std::string_view(storage, 4)), 2.65);
  EXPECT_EQ(ParseNumber(std::string_view(storage, 0)), 0.0);
  const char withNul[] = {'4', '\0', '5'};
  EXPECT_EQ(ParseNumber(std::string_view(withNul, 3)), 4.0);  // as atof would
}

// ---------------------------------------------------------------- atoi

struct IntegerCase {
  const char* text;
  int value;
};

TEST(ParseInteger, HasAtoiSemanticsAndSaturates) {
  const IntegerCase cases[] = {
      {"30", 30},
      {"37.8", 37},
      {"", 0},
      {"abc", 0},
      {"  -12abc", -12},
      {"+5", 5},
      {"0x10", 0},
      {"1e5", 1},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999", INT_MAX},         // 14 digits, the longest field
      {"99999999999999999999999", INT_MAX},  // beyond the long range too
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"-99999999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
  }
  const char storage[] = "12345";
  EXPECT_EQ(ParseInteger(std::string_view(storage, 2)), 12);
}

// ---------------------------------------------------------------- formatting

struct FormatCase {
  double value;
  int decimals;
  const char* text;
};

TEST(FormatFixed, IsPrintfFixed) {
  const FormatCase cases[] = {
      {52.830188679245282, 4, "52.8302"},
      {50.0, 4, "50.0000"},
      {100.0, 4, "100.0000"},
      {0.0, 4, "0.0000"},
      {-0.0, 4, "-0.0000"},
      {0.0000145, 7, "0.0000145"},
      {19.75, 6, "19.750000"},
      {123456789.0, 6, "123456789.000000"},
      {2.5, 0, "2"},           // round half to even, as printf
      {3.5, 0, "4"},
      {-1.25, 1, "-1.2"},
      {1234567.0, 2, "1234567.00"},  // no grouping
      {1.0, -3, "1"},                // negative decimals count as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.text;
  }
}

TEST(FormatFixed, NonFiniteAsTheCLibraryPrintsThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FormatFixed(inf, 4), "inf");
  EXPECT_EQ(FormatFixed(-inf, 4), "-inf");
  EXPECT_EQ(FormatFixed(std::copysign(nan, 1.0), 4), "nan");
  EXPECT_EQ(FormatFixed(std::copysign(nan, -1.0), 6), "-nan");
}

TEST(FormatFixed, NeverTruncates) {
  const std::string text = FormatFixed(1e300, 6);
  char expected[512];
  const int n = std::snprintf(expected, sizeof expected, "%f", 1e300);
  ASSERT_GT(n, 0);
  EXPECT_EQ(text, std::string(expected, static_cast<std::size_t>(n)));
  EXPECT_EQ(text.size(), 301u + 7u);
  EXPECT_EQ(text.substr(0, 10), "1000000000");
  const std::string longest =
      FormatFixed(std::numeric_limits<double>::max(), 0);
  EXPECT_EQ(longest.size(), 309u);
  EXPECT_EQ(longest.substr(0, 17), "17976931348623157");
  // The smallest subnormal printed with every one of its decimals.
  const std::string tiny =
      FormatFixed(std::numeric_limits<double>::denorm_min(), 1074);
  EXPECT_EQ(tiny.size(), 2u + 1074u);
  EXPECT_EQ(tiny.back(), '5');
}

// Values of every magnitude and their neighbours at the rounding point,
// against the C library's own "%.*f" (the test runs in the C locale).
TEST(FormatFixed, AgreesWithPrintfOnManyValues) {
  std::mt19937_64 random(14);
  std::uniform_int_distribution<int> decimals(0, 12);
  std::uniform_real_distribution<double> exponent(-12.0, 20.0);
  for (int i = 0; i < 20000; ++i) {
    double value = std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
    const int d = decimals(random);
    if (i % 3 == 0) {
      // A decimal tie in text, which lies just off the tie in binary.
      value = std::nextafter(std::round(value * std::pow(10.0, d)) / std::pow(10.0, d) +
                                 0.5 / std::pow(10.0, d),
                             0.0);
    }
    char expected[512];
    const int n = std::snprintf(expected, sizeof expected, "%.*f", d, value);
    ASSERT_GT(n, 0);
    ASSERT_EQ(FormatFixed(value, d), std::string(expected, static_cast<std::size_t>(n)))
        << value << " with " << d << " decimals";
  }
}

// Values where the exact reckoning from mantissa and exponent could slip:
// ties that binary holds exactly, the ends of 64 bits, subnormals.
TEST(FormatFixed, AgreesWithPrintfAtTheEdgesOfExactRounding) {
  struct Edge {
    const char* name;
    double value;
    int decimals;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const Edge edges[] = {
      {"tie 2^-7 to even, down", 0.0078125, 6},
      {"tie 3 x 2^-7 to even, up", 0.0234375, 6},
      {"tie 1/8 down", 0.125, 2},
      {"tie 3/8 up", 0.375, 2},
      {"negative tie", -0.0234375, 6},
      {"tie at nine decimals", 0.0000000005, 9},
      {"just below a tie", std::nextafter(0.375, 0.0), 2},
      {"just above a tie", std::nextafter(0.125, 1.0), 2},
      {"2^53", 9007199254740992.0, 0},
      {"largest that fits 64 bits with six decimals", 18446744073709.0, 6},
      {"too large for 64 bits with six decimals", 18446744073710.0, 6},
      {"1e19 whole", 1e19, 0},
      {"2e19 whole", 2e19, 0},
      {"smallest subnormal", tiny, 6},
      {"negative smallest subnormal", -tiny, 9},
      {"smallest normal", std::numeric_limits<double>::min(), 9},
      {"negative rounding to zero", -0.0000004, 6},
      {"rounding up to a whole", 0.9999995, 6},
      {"nine decimals of a large value", 12345678.123456789, 9},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    char expected[512];
    const int n = std::snprintf(expected, sizeof expected, "%.*f", e.decimals, e.value);
    ASSERT_GT(n, 0);
    EXPECT_EQ(FormatFixed(e.value, e.decimals), std::string(expected, static_cast<std::size_t>(n)));
  }
}

// printf's and to_chars's "%.<d>f" of a value, which must agree with each
// other before either stands for the expected text.
std::string PrintfFixed(double value, int decimals) {
  char printed[512];
  const int n = std::snprintf(printed, sizeof printed, "%.*f", decimals, value);
  char converted[512];
  const auto end = std::to_chars(converted, converted + sizeof converted, value, std::chars_format::fixed, decimals).ptr;
  EXPECT_EQ(std::string_view(printed, static_cast<std::size_t>(n)),
            std::string_view(converted, static_cast<std::size_t>(end - converted)));
  return std::string(printed, static_cast<std::size_t>(n));
}

// Families of values that could slip where the scaled value fits a
// double's 52 bits (the digits reckoned in doubles) or 32 bits (the digits
// written in 32-bit steps), and the values on either side of each switch.
struct Family {
  const char* name;
  double (*make)(std::mt19937_64& random, int d, double unit);
};
const Family kFixedFamilies[] = {
    {"exact binary ties: 5^d times an odd number over 2^(d+1)",
     [](std::mt19937_64& r, int d, double) {
       const double odd = static_cast<double>(2 * (r() % 1000000) + 1);
       return std::ldexp(odd * std::pow(5.0, d), -(d + 1));
     }},
    {"one double beside an exact binary tie",
     [](std::mt19937_64& r, int d, double) {
       const double odd = static_cast<double>(2 * (r() % 1000000) + 1);
       const double tie = std::ldexp(odd * std::pow(5.0, d), -(d + 1));
       return std::nextafter(tie, r() % 2 ? 0.0 : 1e300);
     }},
    {"decimal ties in text, off the tie in binary",
     [](std::mt19937_64& r, int d, double) {
       return (static_cast<double>(r() % 100000000) + 0.5) / std::pow(10.0, d);
     }},
    {"scaled just below 2^52, where doubles still hold every half",
     [](std::mt19937_64& r, int d, double) {
       return std::nextafter(0x1p52 / std::pow(10.0, d), 0.0) - static_cast<double>(r() % 4);
     }},
    {"scaled at and just above 2^52", [](std::mt19937_64& r, int d, double u) {
       return (0x1p52 + u * static_cast<double>(r() % 1000)) / std::pow(10.0, d);
     }},
    {"scaled about 2^32, where the digits leave 32 bits", [](std::mt19937_64& r, int d, double) {
       return (4294967296.0 + static_cast<double>(r() % 7) - 3) / std::pow(10.0, d);
     }},
    {"lab magnitudes, 0.0001 to 100000", [](std::mt19937_64&, int, double u) { return std::pow(10.0, 9 * u - 4); }},
    {"below one unit of the last decimal", [](std::mt19937_64&, int d, double u) { return u / std::pow(10.0, d); }},
    {"any bit pattern", [](std::mt19937_64& r, int, double) { return std::bit_cast<double>(r()); }},
};

// Many of each family, against printf and to_chars.
TEST(FormatFixed, AgreesWithPrintfAndToCharsWhereTheDigitsFitADouble) {
  std::mt19937_64 random(2212);
  std::uniform_int_distribution<int> decimals(0, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Family& family : kFixedFamilies) {
    SCOPED_TRACE(family.name);
    for (int i = 0; i < 20000; ++i) {
      const int d = decimals(random);
      double value = family.make(random, d, unit(random));
      if (!std::isfinite(value)) continue;
      if (i % 2) value = -value;
      ASSERT_EQ(FormatFixed(value, d), PrintfFixed(value, d)) << value << " with " << d << " decimals";
      std::string appended = "x";
      base::AppendFixed(appended, value, d);
      std::string expected = "x";
      expected += PrintfFixed(value, d);
      ASSERT_EQ(appended, expected) << value << " with " << d << " decimals";
    }
  }
}

// Put after a text already there, as a statement is built: the text before
// stays, even where the number needs the long way round.
TEST(AppendFixed, PutsThePrintfTextAfterWhatIsThere) {
  struct Case {
    double value;
    int decimals;
  };
  const Case cases[] = {{52.8984, 6}, {-0.0000145, 7}, {1e300, 2}, {-1e22, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string text = "INSERT INTO data(\"1\") VALUES (";
    const std::string before = text;
    base::AppendFixed(text, c.value, c.decimals);
    char expected[512];
    const int n = std::snprintf(expected, sizeof expected, "%.*f", c.decimals, c.value);
    ASSERT_GT(n, 0);
    EXPECT_EQ(text, before + std::string(expected, static_cast<std::size_t>(n)));
  }
}

// ---------------------------------------------------------------- read back

// The C library's "%.*f" text of the value, read back by from_chars.
double PrintfReadBack(double value, int decimals) {
  char text[2048];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  double read = 0;
  std::from_chars(text, text + n, read);
  return read;
}

// Bit for bit, so that -0 and 0 differ.
void ExpectSameDouble(double made, double expected) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(made), std::bit_cast<std::uint64_t>(expected))
      << made << " against " << expected;
}

TEST(RoundedToDecimals, IsThePrintfTextReadBackAtTheEdges) {
  struct Edge {
    const char* name;
    double value;
    int decimals;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double mostExactSix = 9007199254740992.0 / 1e6;  // 2^53 millionths
  const Edge edges[] = {
      {"a grid porosity", 52.898400000000002, 6},
      {"tie 2^-7 to even, down", 0.0078125, 6},
      {"tie 3 x 2^-7 to even, up", 0.0234375, 6},
      {"negative tie", -0.0234375, 6},
      {"negative rounding to zero keeps its sign", -0.0000004, 6},
      {"negative zero", -0.0, 6},
      {"zero", 0.0, 6},
      {"rounding up to a whole", 0.9999995, 6},
      {"digits at 2^53", mostExactSix, 6},
      {"digits just below 2^53", std::nextafter(mostExactSix, 0.0), 6},
      {"digits just above 2^53", std::nextafter(mostExactSix, 1e10), 6},
      {"digits past 64 bits", 18446744073710.0, 6},
      {"1e22", 1e22, 6},
      {"the largest double", std::numeric_limits<double>::max(), 6},
      {"the largest negative double", -std::numeric_limits<double>::max(), 6},
      {"smallest subnormal", tiny, 6},
      {"smallest normal", std::numeric_limits<double>::min(), 9},
      {"nine decimals", 12345678.123456789, 9},
      {"past nine decimals", 0.1234567890123, 12},
      {"no decimals", 2.5, 0},
      {"a negative count of decimals as none", 3.5, -2},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    ExpectSameDouble(base::RoundedToDecimals(e.value, e.decimals),
                     PrintfReadBack(e.value, std::max(e.decimals, 0)));
  }
  const double inf = std::numeric_limits<double>::infinity();
  ExpectSameDouble(base::RoundedToDecimals(-inf, 6), -inf);
  EXPECT_TRUE(std::isnan(base::RoundedToDecimals(std::numeric_limits<double>::quiet_NaN(), 6)));
}

// Values of every magnitude, near-ties in text among them, and doubles of
// any bit pattern, against the C library's text read back.
TEST(RoundedToDecimals, IsThePrintfTextReadBackOnManyValues) {
  std::mt19937_64 random(22);
  std::uniform_int_distribution<int> decimals(0, 12);
  std::uniform_real_distribution<double> exponent(-12.0, 20.0);
  for (int i = 0; i < 200000; ++i) {
    const int d = i % 2 ? 6 : decimals(random);
    double value = std::pow(10.0, exponent(random)) * (i % 4 < 2 ? -1 : 1);
    if (i % 3 == 0) {
      value = std::nextafter(std::round(value * std::pow(10.0, d)) / std::pow(10.0, d) +
                                 0.5 / std::pow(10.0, d),
                             i % 5 ? 0.0 : 1e30);
    } else if (i % 7 == 0) {
      value = std::bit_cast<double>(random());
      if (!std::isfinite(value)) continue;
    }
    const double made = base::RoundedToDecimals(value, d);
    const double expected = PrintfReadBack(value, d);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(made), std::bit_cast<std::uint64_t>(expected))
        << value << " with " << d << " decimals";
  }
}

// The text put after what is there and the number at once are printf's
// text and that text read back, over every family, the decimals past the
// exact reckoning and the values it leaves to the general path.
TEST(AppendFixedAndRead, IsTheTextAndTheTextReadBack) {
  std::mt19937_64 random(2213);
  std::uniform_int_distribution<int> decimals(-1, 12);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto expectBoth = [](double value, int d) {
    std::string text = "x";
    const double number = base::AppendFixedAndRead(text, value, d);
    std::string expected = "x";
    expected += PrintfFixed(value, std::max(d, 0));
    ASSERT_EQ(text, expected) << value << " with " << d << " decimals";
    ASSERT_EQ(std::bit_cast<std::uint64_t>(number), std::bit_cast<std::uint64_t>(PrintfReadBack(value, std::max(d, 0))))
        << value << " with " << d << " decimals";
  };
  for (const Family& family : kFixedFamilies) {
    SCOPED_TRACE(family.name);
    for (int i = 0; i < 20000; ++i) {
      const int d = decimals(random);
      double value = family.make(random, std::clamp(d, 0, 9), unit(random));
      if (!std::isfinite(value)) continue;
      if (i % 2) value = -value;
      expectBoth(value, d);
    }
  }
  SCOPED_TRACE("beyond 64 bits, zeros and a negative zero");
  for (const double value : {1e19, -2e22, 1e300, 0.0, -0.0, -0.0000004}) expectBoth(value, 6);
  const double inf = std::numeric_limits<double>::infinity();
  std::string infinite;
  EXPECT_EQ(base::AppendFixedAndRead(infinite, -inf, 4), -inf);
  EXPECT_EQ(infinite, "-inf");
  std::string notANumber;
  EXPECT_TRUE(std::isnan(base::AppendFixedAndRead(notANumber, std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0), 6)));
  EXPECT_EQ(notANumber, "-nan");
}

TEST(FormatInteger, IsPrintfD) {
  EXPECT_EQ(FormatInteger(0), "0");
  EXPECT_EQ(FormatInteger(26), "26");
  EXPECT_EQ(FormatInteger(-20), "-20");
  EXPECT_EQ(FormatInteger(2147483748LL), "2147483748");
  EXPECT_EQ(FormatInteger(LLONG_MIN), "-9223372036854775808");
}

// The text a spreadsheet's General format shows, which reads back as the
// same double.
TEST(ShortestText, ReadsBackAsTheSameNumber) {
  struct Row {
    const char* meaning;
    double value;
    const char* text;
  };
  const Row rows[] = {
      {"a tenth, not its binary expansion", 0.1, "0.1"},
      {"a small number in exponent form", 1e-07, "1e-07"},
      {"many digits kept", 123456789.123, "123456789.123"},
      {"a whole number without a point", 65535, "65535"},
      {"a negative number", -2.65, "-2.65"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(ShortestText(row.value), row.text);
    EXPECT_EQ(ParseNumber(ShortestText(row.value)), row.value);
  }
}

// ---------------------------------------------------------------- locale

TEST_F(GermanLocale, FormatsAndParsesWithAFullStop) {
  // The locale is really active: plain printf writes a comma.
  char native[32];
  std::snprintf(native, sizeof native, "%.4f", 52.830188679245282);
  ASSERT_STREQ(native, "52,8302");

  EXPECT_EQ(FormatFixed(52.830188679245282, 4), "52.8302");
  EXPECT_EQ(FormatFixed(1234567.5, 1), "1234567.5");  // no grouping
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 4), "-inf");
  EXPECT_EQ(ParseNumber("2.65"), 2.65);
  EXPECT_EQ(ParseNumber("2,65"), 2.0);
  EXPECT_EQ(ParseNumber("52.8302%"), 52.8302);
  EXPECT_EQ(ParseInteger("37.8"), 37);

  // The process locale is untouched afterwards.
  std::snprintf(native, sizeof native, "%.1f", 0.5);
  EXPECT_STREQ(native, "0,5");
}

TEST_F(GermanLocale, RestoresTheThreadLocale) {
  const locale_t german =
      newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  ASSERT_NE(german, static_cast<locale_t>(0));
  const locale_t before = uselocale(german);
  EXPECT_EQ(FormatFixed(0.5, 1), "0.5");
  EXPECT_EQ(ParseNumber("0.5"), 0.5);
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), german);
  char native[16];
  std::snprintf(native, sizeof native, "%.1f", 0.5);
  EXPECT_STREQ(native, "0,5");
  uselocale(before);
  freelocale(german);
}

}  // namespace
