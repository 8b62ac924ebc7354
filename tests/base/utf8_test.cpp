// The one UTF-8 decoder: every well-formed sequence gives its code point and
// length, every malformed one length 0, wherever it stands in the text.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Runs base::DecodeUtf8 over two tables, one of well-formed and one of malformed sequences. A row
// gives the bytes, the offset to decode at and the expected result; for malformed rows only the
// length is compared, as 0 alone signals failure. Many rows sit at the edges of the valid ranges,
// where a wrong bound in the decoder would show.
struct DecodeCase {
  const char* name;
  std::string text;
  std::size_t at;
  char32_t codePoint;  // checked only when length > 0
  std::size_t length;
};

TEST(DecodeUtf8, WellFormedSequences) {
  // NUL needs an explicit length of 1, and its code point 0 is a valid result, so callers must
  // test the length, not the code point. The edges follow from the payload bits: ED 9F BF gives
  // 0xD000 + 0x7C0 + 0x3F = 0xD7FF, the last value before the surrogates.
  const DecodeCase cases[] = {
      {"NUL", std::string(1, '\0'), 0, 0, 1},
      {"ASCII", "A", 0, U'A', 1},
      {"last ASCII", "\x7F", 0, 0x7F, 1},
      {"smallest two-byte", "\xC2\x80", 0, 0x80, 2},
      {"Greek lambda", "λ", 0, U'λ', 2},
      {"largest two-byte", "\xDF\xBF", 0, 0x7FF, 2},
      {"smallest three-byte", "\xE0\xA0\x80", 0, 0x800, 3},
      {"Chinese", "土", 0, U'土', 3},
      {"below the surrogates", "\xED\x9F\xBF", 0, 0xD7FF, 3},
      {"above the surrogates", "\xEE\x80\x80", 0, 0xE000, 3},
      {"full-width tilde", "～", 0, U'～', 3},
      {"smallest four-byte", "\xF0\x90\x80\x80", 0, 0x10000, 4},
      {"largest code point", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"inside a text", "a土b", 1, U'土', 3},
      {"at the end", "ab土", 2, U'土', 3},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Utf8Character decoded = base::DecodeUtf8(c.text, c.at);
    EXPECT_EQ(decoded.length, c.length);
    // Compared as plain integers, so a failure prints numbers.
    EXPECT_EQ(static_cast<std::uint32_t>(decoded.codePoint), static_cast<std::uint32_t>(c.codePoint));
  }
}

TEST(DecodeUtf8, MalformedSequencesHaveNoLength) {
  // Overlong forms carry a value that fits fewer bytes: E0 9F BF would give 0x7FF, which takes
  // two, and F0 8F BF BF 0xFFFF, which takes three. F4 90 80 80 would give 0x110000, one past the
  // largest code point. Literals are split before "a" because it is a hex digit and would join the
  // escape.
  const DecodeCase cases[] = {
      {"stray continuation", "\x80", 0, 0, 0},
      {"last continuation", "\xBF", 0, 0, 0},
      {"overlong NUL", "\xC0\x80", 0, 0, 0},
      {"overlong slash", "\xC1\xAF", 0, 0, 0},
      {"overlong three-byte", "\xE0\x9F\xBF", 0, 0, 0},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", 0, 0, 0},
      {"first surrogate", "\xED\xA0\x80", 0, 0, 0},
      {"last surrogate", "\xED\xBF\xBF", 0, 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0, 0},
      {"lead F8", "\xF8\x88\x80\x80\x80", 0, 0, 0},
      {"lead FF", "\xFF", 0, 0, 0},
      {"two-byte cut short", "\xCE", 0, 0, 0},
      {"three-byte cut short", "\xE5\x9C", 0, 0, 0},
      {"four-byte cut short", "\xF0\x9F\x98", 0, 0, 0},
      {"ASCII where a continuation belongs", "\xE5" "a\x9C", 0, 0, 0},
      {"second continuation missing", "\xE5\x9C" "a", 0, 0, 0},
      {"last continuation missing", "\xF0\x9F\x98" "a", 0, 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::DecodeUtf8(c.text, c.at).length, 0u);
  }
  // The view ends the text, not the bytes behind it.
  EXPECT_EQ(base::DecodeUtf8(std::string_view("土", 2), 0).length, 0u);
}

}  // namespace
