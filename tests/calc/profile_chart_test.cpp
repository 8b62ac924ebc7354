// What a profile's report draws against depth.
#include "calc/profile_chart.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using calc::ChartPoint;
using calc::DepthValue;

TEST(DepthSteps, JoinsLayersThatTouchAndBreaksWhereTheyDoNot) {
  struct Row {
    const char* meaning;
    std::vector<DepthValue> layers;
    std::vector<std::vector<ChartPoint>> lines;
  };
  const Row rows[] = {
      {"no layers", {}, {}},
      {"layers that touch",
       {{0, 10, 50}, {10, 30, 45}},
       {{{50, 0}, {50, 10}, {45, 10}, {45, 30}}}},
      {"a gap between layers",
       {{0, 10, 50}, {15, 30, 45}},
       {{{50, 0}, {50, 10}}, {{45, 15}, {45, 30}}}},
      {"an overlap",
       {{0, 20, 50}, {15, 30, 45}},
       {{{50, 0}, {50, 20}}, {{45, 15}, {45, 30}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(calc::DepthSteps(row.layers), row.lines);
  }
}

TEST(DecadesHolding, SpansThePositiveValuesInWholeDecades) {
  struct Row {
    const char* meaning;
    std::vector<double> values;
    std::optional<calc::Decades> decades;
  };
  const Row rows[] = {
      {"values across two decades", {0.5, 7}, calc::Decades{-1, 1}},
      {"values within one decade", {2, 3}, calc::Decades{0, 1}},
      {"an impermeable layer left off the axis", {0, 5, 40}, calc::Decades{0, 2}},
      {"nothing positive", {0, -1}, std::nullopt},
      {"no values", {}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(calc::DecadesHolding(row.values), row.decades);
  }
}

}  // namespace
