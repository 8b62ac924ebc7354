// The soil permeability u.
#include "calc/permeability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/field_text.h"

namespace {

using calc::ComputePermeability;
using base::CutToBytes;
using base::FormatFixed;
using base::ParseNumber;

// The handler's reading: up to 255 bytes, atof, single precision.
float Field(const char* text) {
  return static_cast<float>(ParseNumber(CutToBytes(text, calc::kLongFieldBytes)));
}

// The same formula on double inputs (no single-precision step).
double AllDouble(double k, double a, double s) {
  double n = (a + 1) * a * a * k * s * calc::kPermeabilityQ;
  double d = (a + calc::kPermeabilityP) * calc::kPermeabilityV;
  return n / d * calc::kPermeabilityF;
}

TEST(PermeabilityConstants, AreTheDocumentedValues) {
  EXPECT_EQ(calc::kPermeabilityQ, 1.414 * 5 * 981 * 60);
  EXPECT_EQ(calc::kPermeabilityQ, std::nextafter(416140.2, 0.0));
  EXPECT_EQ(calc::kPermeabilityP, 3.1416 / 2);
  EXPECT_EQ(calc::kPermeabilityV, 64 * 0.0131);
  EXPECT_EQ(calc::kPermeabilityF, 0.01);
}

struct Case {
  const char* k;  // the permeability group's K% field
  const char* a;  // its A field
  const char* s;  // its Σ di² λi % field
  const char* u;  // the u field, "%0.4f"
};

TEST(ComputePermeability, EdgeCases) {
  const Case cases[] = {
      {"", "", "", "0.0000"},
      {"50", "1", "1", "193072.3625"},
      {"45.1234%", "0.5123", "0.0012345", "52.6815"},
      {"34.0309", "1.0474", "0.0076614", "1110.1840"},
      {"52.8302%", "-1", "0.0000145", "0.0000"},
      {"0", "-1", "0", "0.0000"},
      {"100.0000%", "-1", "1", "0.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(ComputePermeability(Field(c.k), Field(c.a), Field(c.s)), 4),
              c.u)
        << c.k << " " << c.a << " " << c.s;
  }
}

TEST(ComputePermeability, RecordValuesAreSinglePrecisionWidened) {
  const float k = Field("45.1234%"), a = Field("0.5123"), s = Field("0.0012345");
  EXPECT_EQ(FormatFixed(static_cast<double>(k), 6), "45.123402");
  EXPECT_EQ(FormatFixed(static_cast<double>(a), 6), "0.512300");
  EXPECT_EQ(FormatFixed(static_cast<double>(s), 6), "0.001234");
  EXPECT_EQ(FormatFixed(ComputePermeability(k, a, s), 6), "52.681470");
  EXPECT_EQ(FormatFixed(ComputePermeability(50, 1, 1), 6), "193072.362451");
}

TEST(ComputePermeability, SinglePrecisionChangesTheFourthDecimal) {
  const float k = Field("34.0309"), a = Field("1.0474"), s = Field("0.0076614");
  EXPECT_EQ(FormatFixed(ComputePermeability(k, a, s), 4), "1110.1840");
  EXPECT_EQ(FormatFixed(AllDouble(34.0309, 1.0474, 0.0076614), 4), "1110.1841");
}

TEST(ComputePermeability, FollowsTheStepsLiterally) {
  const float k = 45.1234f, a = 0.5123f, s = 0.0012345f;
  const double K = k, A = a, S = s;
  double n = A + 1.0;
  n = n * A;
  n = n * A;
  n = n * K;
  n = n * S;
  n = n * calc::kPermeabilityQ;
  double d = A + calc::kPermeabilityP;
  d = d * calc::kPermeabilityV;
  const double u = n / d * calc::kPermeabilityF;
  EXPECT_EQ(ComputePermeability(k, a, s), u);
}

TEST(ComputePermeability, NonFiniteInputs) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(std::isfinite(ComputePermeability(inf, 1, 1)));
  EXPECT_FALSE(std::isfinite(ComputePermeability(50, inf, 1)));
  // 1e39 is beyond the single-precision range: it becomes infinite.
  EXPECT_TRUE(std::isinf(Field("1e39")));
  EXPECT_EQ(FormatFixed(ComputePermeability(Field("1e39"), 1, 1), 4), "inf");
}

TEST(ComputePermeability, LongFieldIsReadWhole) {
  // 20 characters: the permeability run reads up to 255 bytes, not 14.
  EXPECT_EQ(static_cast<double>(Field("50.00000000000000001")), 50.0);
  EXPECT_EQ(static_cast<double>(Field("0.000000000000001234")), static_cast<double>(1.234e-15f));
}

TEST(PermeabilityUnits, ConvertsTheRunsUOnly) {
  struct Row {
    const char* meaning;
    double mmPerMinute;
    const char* cmPerHour;
    const char* cmPerDay;
    const char* metresPerSecond;
  };
  const Row rows[] = {
      {"the README's sample", 7.0119, "42.0714", "1009.7136", "1.17e-04"},
      {"no flow", 0, "0.0000", "0.0000", "0.00e+00"},
      {"a clay far below a shown mm·min⁻¹ decimal", 0.00004, "0.0002", "0.0058", "6.67e-10"},
      {"a gravel", 193072.3625, "1158434.1750", "27802420.2000", "3.22e+00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    const calc::PermeabilityInOtherUnits units = calc::PermeabilityUnits(row.mmPerMinute);
    EXPECT_EQ(units.centimetresPerHour, row.cmPerHour);
    EXPECT_EQ(units.centimetresPerDay, row.cmPerDay);
    EXPECT_EQ(units.metresPerSecond, row.metresPerSecond);
  }
}

TEST(PermeabilityUnits, WritesMetresPerSecondAsPrintfDoesInTheCLocale) {
  for (double u = 1e-7; u < 1e7; u *= 1.37) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2e", u / 60000);
    EXPECT_EQ(calc::PermeabilityUnits(u).metresPerSecond, expected) << u;
  }
}

}  // namespace
