// Code-page lengths and the cut of a text to a field's bytes.
#include "base/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::CutToBytes;
using base::Cp936Length;

// ---------------------------------------------------------------- lengths

struct LengthCase {
  const char* text;
  std::size_t bytes;
};

TEST(Cp936Length, CountsAsciiOneAndEveryOtherCharacterTwo) {
  const LengthCase cases[] = {
      {"", 0},
      {"52.8302%", 8},
      {"土", 2},                          // 3 UTF-8 bytes, 2 in the code page
      {"土壤密度必须大于土壤容重", 24},  // 12 characters
      {"a土b", 4},
      {"λij%=", 6},                       // Greek lambda: 2 bytes
      {"～", 2},                          // full-width tilde
      {"é", 2},                           // 2-byte UTF-8, 2 bytes
      {"\xF0\x9F\x98\x80", 2},            // beyond the BMP: still one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp936Length(c.text), c.bytes) << c.text;
  }
}

TEST(Cp936Length, InvalidBytesCountTwoEach) {
  EXPECT_EQ(Cp936Length("\xFF"), 2u);
  EXPECT_EQ(Cp936Length("\x80\x80"), 4u);          // stray continuations
  EXPECT_EQ(Cp936Length("\xE5\x9C"), 4u);          // truncated 3-byte form
  EXPECT_EQ(Cp936Length("\xC0\xAF"), 4u);          // overlong "/"
  EXPECT_EQ(Cp936Length("\xED\xA0\x80"), 6u);      // surrogate half
  EXPECT_EQ(Cp936Length("1\xFF" "2"), 4u);
}

// ---------------------------------------------------------------- the cut

struct CutCase {
  const char* text;
  std::size_t maxBytes;
  const char* expected;
};

TEST(CutToBytes, FourteenByteFieldNeverSplitsACharacter) {
  const CutCase cases[] = {
      {"2.650000000000009", 14, "2.650000000000"},  // 17 -> 14
      {"12345678901234567890", 14, "12345678901234"},  // 20 -> 14
      {"12345678901234", 14, "12345678901234"},
      {"", 14, ""},
      // seven Chinese characters are exactly 14 bytes
      {"土壤密度必须大于土壤容重", 14, "土壤密度必须大"},
      // one ASCII byte + 6 characters = 13; the 7th would make 15
      {"a土壤密度必须大于", 14, "a土壤密度必须"},
      {"1234567890123土", 14, "1234567890123"},  // 13 + 2 > 14
      {"123456789012土", 14, "123456789012土"},  // 12 + 2 = 14
      {"土", 1, ""},
      {"土", 0, ""},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string cut = CutToBytes(c.text, c.maxBytes);
    EXPECT_EQ(cut, c.expected) << c.text;
    EXPECT_LE(Cp936Length(cut), c.maxBytes) << c.text;
  }
}

TEST(CutToBytes, KeepsInvalidBytesAsTheyAre) {
  EXPECT_EQ(CutToBytes("12\xFF" "34", 4), "12\xFF");
  EXPECT_EQ(CutToBytes("12\xFF" "34", 3), "12");
  EXPECT_EQ(CutToBytes("\xE5\x9C" "x", 14), "\xE5\x9C" "x");
}

}  // namespace
