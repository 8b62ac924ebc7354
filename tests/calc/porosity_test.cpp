// The measured porosity K% and its text.
#include "calc/porosity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/field_text.h"

namespace {

using base::CutToBytes;
using calc::kFieldBytes;
using calc::MeasuredPorosity;
using base::ParseNumber;
using calc::PorosityText;

// The handler's reading: at most 14 bytes, then atof.
double Field(const char* text) {
  return ParseNumber(CutToBytes(text, kFieldBytes));
}

struct PorosityCase {
  const char* particleDensity;
  const char* bulkDensity;
  const char* text;  // the three K% fields
};

TEST(MeasuredPorosity, EdgeCases) {
  const PorosityCase cases[] = {
      {"2.65", "1.25", "52.8302%"},
      {"2.7", "1.35", "50.0000%"},
      {"2.65", "", "100.0000%"},                  // empty bulk density is 0
      {"2.650000000000009", "1.25", "52.8302%"},  // cut to 2.650000000000
      {"2.65abc", "1.25", "52.8302%"},            // atof prefix
      {"2.6", "1.2", "53.8462%"},
      {"2.65", "1.2482", "52.8981%"},
      {"2.65", "2.1", "20.7547%"},
  };
  for (const auto& c : cases) {
    const double rs = Field(c.particleDensity);
    const double rb = Field(c.bulkDensity);
    ASSERT_GT(rs, rb) << c.particleDensity;  // the handler's strict test
    EXPECT_EQ(PorosityText(MeasuredPorosity(rs, rb)), c.text)
        << c.particleDensity << " / " << c.bulkDensity;
  }
}

TEST(MeasuredPorosity, IsTheDoubleFormulaInItsOrder) {
  const double k = MeasuredPorosity(2.65, 1.25);
  EXPECT_EQ(k, ((2.65 - 1.25) / 2.65) * 100.0);
  EXPECT_EQ(base::FormatFixed(k, 6), "52.830189");
  EXPECT_EQ(MeasuredPorosity(2.65, 0.0), 100.0);
  EXPECT_EQ(MeasuredPorosity(2.7, 1.35), 50.0);
  // 14 bytes of the 17-character text give exactly 2.65.
  EXPECT_EQ(Field("2.650000000000009"), 2.65);
}

TEST(MeasuredPorosity, RefusedPairsFailTheStrictTest) {
  // Not computed by the handler; listed so that the parse of each is pinned.
  const char* refused[][2] = {{"", "1.25"}, {"", ""}, {"2.65", "2.65"},
                              {"1.25", "2.65"}};
  for (const auto& pair : refused) {
    EXPECT_FALSE(Field(pair[0]) > Field(pair[1])) << pair[0] << " / " << pair[1];
  }
}

TEST(PorosityText, NonFiniteIsWrittenAsTheCLibraryWritesIt) {
  // Particle density 0 with a negative bulk density passes the test.
  const double k = MeasuredPorosity(0.0, -1.0);
  EXPECT_TRUE(std::isinf(k));
  EXPECT_EQ(PorosityText(k), "inf%");
  EXPECT_EQ(PorosityText(-std::numeric_limits<double>::infinity()), "-inf%");
  EXPECT_EQ(PorosityText(1e20), "100000000000000000000.0000%");  // never cut
}

}  // namespace
