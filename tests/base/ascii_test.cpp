// Names compare with ASCII letters case-insensitive and every other
// character only equal to itself, in UTF-8 and in UTF-16 alike.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds the same pair in UTF-16 and in UTF-8, so one verdict serves both overloads.
struct NameCase {
  const char* name;
  std::u16string a16, b16;
  const char* a;
  const char* b;
  bool same;
};

// The neighbours row guards the ends of the letter ranges: @ and [ enclose A to Z, ` and { enclose
// a to z. @ and ` differ only in the bit 0x20, as A and a do, so folding that bit without a range
// check would call them equal.
TEST(EqualsIgnoringAsciiCase, AsciiLettersOnlyIgnoreCase) {
  const NameCase cases[] = {
      {"mixed case", u"Data", u"dATA", "Data", "dATA", true},
      {"Chinese kept", u"A值", u"a值", "A值", "a值", true},
      {"longer", u"data", u"data1", "data", "data1", false},
      {"other Chinese", u"参数", u"参教", "参数", "参教", false},
      {"empty", u"", u"", "", "", true},
      {"empty and not", u"", u"a", "", "a", false},
      {"neighbours of the letters", u"@[`{", u"`{@[", "@[`{", "`{@[", false},
      {"digits and signs", u"1_$", u"1_$", "1_$", "1_$", true},
      {"Greek has no ASCII case", u"Λ", u"λ", "Λ", "λ", false},
      {"full-width letters", u"Ａ", u"ａ", "Ａ", "ａ", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::EqualsIgnoringAsciiCase(c.a, c.b), c.same);
    // The verdict must not depend on the order of the two names.
    EXPECT_EQ(base::EqualsIgnoringAsciiCase(c.b, c.a), c.same);
    EXPECT_EQ(base::EqualsIgnoringAsciiCase(c.a16, c.b16), c.same);
  }
}

}  // namespace
