// A result with its uncertainty as the window and the report state it:
// U = 2u to two significant digits, the value and the interval's ends to
// U's last decimal place, and zero uncertainty as the chain writes it.
#include "calc/uncertainty_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  const char* meaning;
  calc::ResultUncertainty result;  // value, mean (unused), u, low, high
  const char* chainText;
  const char* unit;
  const char* expanded;
  const char* interval;
  const char* standard;  // u, with the unit
};

TEST(UncertaintyText, RoundsAsGumDoes) {
  const Case cases[] = {
      {"U of 0.85 gives the value two decimals", {7.0119, 0, 0.4237, 6.2134, 7.8618}, "7.0119", "mm·min⁻¹",
       "7.01 ± 0.85 mm·min⁻¹, k = 2", "[6.21, 7.86] mm·min⁻¹", "0.42 mm·min⁻¹"},
      {"U rounding up into a new leading digit keeps two digits", {1.23456, 0, 0.0498, 1.13, 1.33}, "1.2346", "%",
       "1.23 ± 0.10 %, k = 2", "[1.13, 1.33] %", "0.050 %"},
      {"U of two digits before the point gives a whole value", {123.456, 0, 6.1, 111.5, 135.49}, "123.4560", "%",
       "123 ± 12 %, k = 2", "[112, 135] %", "6.1 %"},
      {"U of three digits rounds the value to tens", {1234.5, 0, 61.7, 1111.0, 1356.0}, "1234.5000", "",
       "1230 ± 120, k = 2", "[1110, 1360]", "62"},
      {"a tiny U on a small sum keeps its leading zeros", {0.0000989, 0, 0.0000061, 0.0000871, 0.0001109},
       "0.0000989", "cm²", "0.000099 ± 0.000012 cm², k = 2", "[0.000087, 0.000111] cm²", "0.0000061 cm²"},
      {"no unit leaves no blank before the comma", {0.6054, 0, 0.0249, 0.556, 0.655}, "0.6054", "",
       "0.605 ± 0.050, k = 2", "[0.556, 0.655]", "0.025"},
      {"zero uncertainty gives the chain's text and ± 0", {52.830188679, 0, 0, 52.830188679, 52.830188679},
       "52.8302%", "%", "52.8302 ± 0 %, k = 2", "[52.8302, 52.8302] %", "0 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    const calc::StatedUncertainty stated = calc::StateUncertainty(c.result, c.chainText);
    EXPECT_EQ(calc::ExpandedText(stated, c.unit), c.expanded);
    EXPECT_EQ(calc::IntervalText(stated, c.unit), c.interval);
    EXPECT_EQ(calc::StandardText(stated, c.unit), c.standard);
  }
}

// The structure combination's line: its share, and the runner-up when
// some trials gave another; the run's line with M, the seed and the trials
// left out.
TEST(UncertaintyText, CombinationAndRun) {
  calc::UncertaintyResults results;
  results.trials = 100000;
  results.seed = 18446744073709551615ULL;  // the largest seed, beyond a long long
  results.leftOut = 3;
  results.measured = {{26, 74, 90, 10}, 62394, 0.62395};
  struct Row {
    const char* meaning;
    std::optional<calc::CombinationShare> runnerUp;
    const char* expected;
  };
  const Row rows[] = {
      {"a runner-up", calc::CombinationShare{{27, 73, 90, 10}, 31200, 0.31203},
       "ε δ β γ = 26 74 90 10，结构组合概率 62.4%；其次 27 73 90 10（31.2%）"},
      {"every trial in the measured combination", std::nullopt,
       "ε δ β γ = 26 74 90 10，结构组合概率 62.4%；无其他组合"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    results.runnerUp = row.runnerUp;
    EXPECT_EQ(calc::CombinationText(results), row.expected);
  }
  EXPECT_EQ(calc::RunText(results), "M = 100000，种子 18446744073709551615，剔除 3 次");
}

}  // namespace
