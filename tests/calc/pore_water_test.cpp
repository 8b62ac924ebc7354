// The pore-type and soil-water-type rows.
#include "calc/pore_water.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/field_text.h"

namespace {

using base::FormatFixed;
using base::ParseNumber;
using calc::PoreSharePercentage;
using calc::PoreShareSum;
using calc::PoreWaterAmount;

double Field(const char* text) {
  return ParseNumber(base::CutToBytes(text, calc::kFieldBytes));
}

enum class Row { kShare, kPercentage, kWater };

struct Case {
  Row row;
  const char* first;
  const char* second;
  const char* result;  // "%0.6f"
};

std::string Calculate(Row row, const char* first, const char* second) {
  const double a = Field(first), b = Field(second);
  switch (row) {
    case Row::kShare: return FormatFixed(PoreShareSum(a, b), 6);
    case Row::kPercentage: return FormatFixed(PoreSharePercentage(a, b), 6);
    case Row::kWater: return FormatFixed(PoreWaterAmount(a, b), 6);
  }
  return {};
}

TEST(PoreWater, EdgeCases) {
  const Case cases[] = {
      {Row::kShare, "12.5", "7.25", "19.750000"},
      {Row::kPercentage, "19.750000", "40", "49.375000"},
      {Row::kWater, "45", "49.375000", "2221.875000"},
      {Row::kWater, "45", "40", "1800.000000"},   // no division by 100
      {Row::kPercentage, "33.3", "45", "73.999998"},
      {Row::kShare, "1234.5678", "", "1234.567749"},
      {Row::kPercentage, "35.5%", "100", "35.500000"},
      {Row::kWater, "1", "35.5%", "35.500000"},
      {Row::kShare, "100000000", "23456789", "123456789.000000"},
      {Row::kWater, "1", "123456789", "123456789.000000"},
      {Row::kShare, "0", "0", "0.000000"},
      {Row::kShare, "", "", "0.000000"},
      {Row::kPercentage, "10", "", "inf"},  // lambda-ij never computed
      {Row::kPercentage, "-10", "0", "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Calculate(c.row, c.first, c.second), c.result)
        << c.first << " , " << c.second;
  }
}

TEST(PoreWater, FirstOperandInSinglePrecisionShowsInTheSixthDecimal) {
  EXPECT_EQ(FormatFixed(PoreSharePercentage(33.3, 45), 6), "73.999998");
  EXPECT_EQ(FormatFixed(33.3 / 45 * 100, 6), "74.000000");  // all double
  EXPECT_EQ(FormatFixed(PoreShareSum(1234.5678, 0), 6), "1234.567749");
  EXPECT_EQ(FormatFixed(1234.5678 + 0.0, 6), "1234.567800");  // all double
  // Only the first operand is rounded: the second stays double.
  EXPECT_EQ(FormatFixed(PoreShareSum(0, 1234.5678), 6), "1234.567800");
  EXPECT_EQ(FormatFixed(PoreWaterAmount(1, 1234.5678), 6), "1234.567800");
  EXPECT_EQ(FormatFixed(PoreWaterAmount(1234.5678, 1), 6), "1234.567749");
  EXPECT_EQ(FormatFixed(PoreSharePercentage(45, 33.3), 6),
            FormatFixed(45.0 / 33.3 * 100, 6));
}

TEST(PoreWater, ZeroDivisor) {
  EXPECT_TRUE(std::isinf(PoreSharePercentage(19.75, 0)));
  EXPECT_TRUE(std::isnan(PoreSharePercentage(0, 0)));
  // The NaN of 0/0 is written as the C library writes it.
  const std::string text = FormatFixed(PoreSharePercentage(0, 0), 6);
  EXPECT_TRUE(text == "nan" || text == "-nan") << text;
  // A chained infinite percentage makes the water infinite as well.
  EXPECT_EQ(FormatFixed(PoreWaterAmount(45, PoreSharePercentage(10, 0)), 6), "inf");
}

TEST(PoreWater, OrderOfOperations) {
  const double share = static_cast<float>(19.75);
  EXPECT_EQ(PoreSharePercentage(19.75, 40.3), (share / 40.3) * 100);
  EXPECT_EQ(PoreWaterAmount(45.3, 40.7), 40.7 * static_cast<double>(45.3f));
}

}  // namespace
