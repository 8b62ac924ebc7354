// The field text rules: the long field's cut, the numeric check and the
// complement, also under a comma-decimal locale.
#include "calc/field_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "base/code_page.h"
#include "tests/base/german_locale.h"

namespace {

using calc::ComplementText;
using calc::PassesNumericCheck;

TEST(CutToBytes, LongFieldIs255Bytes) {
  const std::string text(300, '7');
  EXPECT_EQ(base::CutToBytes(text, calc::kLongFieldBytes), std::string(255, '7'));
  EXPECT_EQ(base::CutToBytes(text, calc::kFieldBytes), std::string(14, '7'));
}

// ---------------------------------------------------------------- complement

struct ComplementCase {
  const char* source;
  const char* partner;
};

TEST(ComplementText, IsOneHundredMinusTheIntegerValue) {
  const ComplementCase cases[] = {
      {"30", "70"},
      {"120", "-20"},
      {"", "100"},       // clearing the source writes 100
      {"37.8", "63"},
      {"100", "0"},
      {"0", "100"},
      {"abc", "100"},
      {" 5", "95"},
      {"-5", "105"},
      {"2147483647", "-2147483547"},
      {"99999999999999", "-2147483547"},        // saturates at INT_MAX
      {"99999999999999999999", "-2147483547"},
      {"-2147483648", "2147483748"},            // 100 - INT_MIN, no overflow
      {"-99999999999999", "2147483748"},        // saturates at INT_MIN
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComplementText(c.source), c.partner) << '"' << c.source << '"';
  }
}

// ---------------------------------------------------------------- numeric check

TEST(PassesNumericCheck, AcceptsOnlyDigitsAndFullStops) {
  const char* passing[] = {"", "0", "2.65", "1.2.3", ".", "0000", "100."};
  for (const char* t : passing) EXPECT_TRUE(PassesNumericCheck(t)) << t;
  const char* failing[] = {"2,5", "-1", "+1", " 1", "1 ", "1e5", "abc",
                           "土",  "5%", "\xFF", "1\t"};
  for (const char* t : failing) EXPECT_FALSE(PassesNumericCheck(t)) << t;
}

// ---------------------------------------------------------------- locale

TEST_F(GermanLocale, ComplementIgnoresTheLocale) { EXPECT_EQ(ComplementText("30"), "70"); }

}  // namespace
