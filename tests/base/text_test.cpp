// Values from a user's file in a message line: escaped so that a terminal
// shows them, cut so that a huge one cannot flood the line.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares the output of the text helpers with exact strings: ShownText for one value,
// ListedValues for a list of values, Joined and JoinedAtMost for joining with a separator. Named
// cases run in one loop under SCOPED_TRACE, so a failure tells which case broke. The length tests
// build their input from base::kShownCharacters, so most of them follow a change of that limit.
TEST(ShownText, EscapesWhatATerminalWouldActOn) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // Adjacent literals keep a hex escape from swallowing the next letter: "\xFFb" would be one
  // escape. The NUL case passes its length, 4, since construction from a plain literal would stop
  // at the NUL. A control character is escaped by its code point, malformed input byte by byte.
  const Case cases[] = {
      {"plain Chinese and ASCII", "样品 A-1", "样品 A-1"},
      {"line breaks and a tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"an escape sequence that would recolour the terminal", "\x1B[31mred", "\\x1B[31mred"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
      {"a C1 control (U+009B, the one-byte CSI)", "\xC2\x9B" "2J", "\\x9B2J"},
      {"a byte that is no UTF-8", "a\xFF" "b", "a\\xFFb"},
      {"a five-byte form", "\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
      {"a value above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"backslash stays as it is", "C:\\样品", "C:\\样品"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::ShownText(c.text), c.shown);
  }
}

TEST(ShownText, CutsALongValueToItsStartAndLength) {
  // A value of exactly the limit comes back whole, without the mark.
  const std::string atLimit(base::kShownCharacters, 'x');
  EXPECT_EQ(base::ShownText(atLimit), atLimit);

  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "土";
  std::string start;
  // The limit and the reported length count characters, not bytes: the 100 characters here take
  // 300 bytes.
  for (std::size_t i = 0; i < base::kShownCharacters; ++i) start += "土";
  EXPECT_EQ(base::ShownText(chinese), start + "…（共 100 个字符）");

  // A ten-megabyte field is a line of a few hundred bytes.
  const std::string flood(10 * 1024 * 1024, '"');
  const std::string shown = base::ShownText(flood);
  EXPECT_LT(shown.size(), 200u);
  EXPECT_NE(shown.find("（共 10485760 个字符）"), std::string::npos);
}

TEST(ListedValues, ShowsEachAndCountsWhatItLeavesOut) {
  const std::vector<std::string> two = {"a", "\x1B[2J"};
  EXPECT_EQ(base::ListedValues(two), "a、\\x1B[2J");
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) {
    std::string name = "u";  // appended: GCC 12 warns falsely about "u" + std::string
    name += std::to_string(i);
    many.push_back(name);
  }
  // Twenty values are listed, u0 to u19, and the count is the total of 1000, not the 980 left out.
  const std::string listed = base::ListedValues(many);
  EXPECT_TRUE(listed.starts_with("u0、u1、")) << listed;
  EXPECT_TRUE(listed.ends_with("、u19、…（共 1000 个）")) << listed;
}

TEST(JoinedAtMost, MarksWhatItLeavesOut) {
  const std::vector<std::string> three = {"a", "b", "c"};
  EXPECT_EQ(base::Joined(three, "、"), "a、b、c");
  EXPECT_EQ(base::JoinedAtMost(three, "、", 3), "a、b、c");
  // The mark follows the two kept items as one more item, behind a separator; a limit equal to the
  // size adds none.
  EXPECT_EQ(base::JoinedAtMost(three, "、", 2), "a、b、…");
  EXPECT_EQ(base::JoinedAtMost({}, "、", 2), "");
}

}  // namespace
