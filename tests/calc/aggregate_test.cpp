// The aggregate coefficient A, KmaxTable and the nearest row.
#include "calc/aggregate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/number_text.h"

namespace {

using calc::AggregateCoefficient;
using base::FormatFixed;
using calc::KmaxTable;
using calc::NearestKmaxRow;
using base::ParseNumber;

double Kmax(int row) { return KmaxTable[static_cast<std::size_t>(row - 1)].kmax; }
double RowA(int row) {
  return KmaxTable[static_cast<std::size_t>(row - 1)].coefficientA;
}

// The same formula with no single-precision step at all.
double AllDoubleCoefficient(double e, double d, double b, double g) {
  const double epsilon = e * 0.01, delta = d * 0.01, beta = b * 0.01,
               gamma = g * 0.01;
  return (gamma * delta + epsilon) * 0.4142 + (beta * delta) * 0.7013;
}

struct Case {
  const char* epsilon;
  const char* delta;
  const char* beta;
  const char* gamma;
  const char* aText;     // the two A fields
  int row;
  const char* kmaxText;  // the Kmax field
};

TEST(AggregateCoefficient, EdgeCases) {
  const Case cases[] = {
      {"0", "100", "0", "100", "0.4142", 1, "53.5427"},
      {"20", "80", "50", "50", "0.5290", 21, "58.1301"},
      {"10", "90", "30", "70", "0.4917", 14, "56.5245"},
      {"0", "100", "50", "50", "0.5577", 26, "59.2270"},
      {"0", "100", "88", "12", "0.6668", 45, "63.6350"},
      {"0", "100", "100", "0", "0.7013", 51, "65.0112"},
      {"", "", "", "", "0.0000", 1, "53.5427"},
      {"100", "100", "100", "100", "1.5297", 51, "65.0112"},
      {"26", "74", "90", "10", "0.6054", 34, "61.1120"},  // the search's winner for 2.65/1.25
      {"abc", "100", "x", "100", "0.4142", 1, "53.5427"},
  };
  for (const auto& c : cases) {
    const double a = AggregateCoefficient(ParseNumber(c.epsilon), ParseNumber(c.delta),
                                          ParseNumber(c.beta), ParseNumber(c.gamma));
    const int row = NearestKmaxRow(a);
    EXPECT_EQ(FormatFixed(a, 4), c.aText) << c.epsilon << " " << c.beta;
    EXPECT_EQ(row, c.row) << c.epsilon << " " << c.beta;
    EXPECT_EQ(FormatFixed(Kmax(row), 4), c.kmaxText) << c.epsilon << " " << c.beta;
  }
}

TEST(AggregateCoefficient, UnroundedValues) {
  // The documented "0.5290399...", "0.49171696...", "1.5296999...".
  EXPECT_EQ(FormatFixed(AggregateCoefficient(20, 80, 50, 50), 15).substr(0, 9),
            "0.5290399");
  EXPECT_EQ(FormatFixed(AggregateCoefficient(10, 90, 30, 70), 15).substr(0, 10),
            "0.49171696");
  EXPECT_EQ(FormatFixed(AggregateCoefficient(100, 100, 100, 100), 15).substr(0, 9),
            "1.5296999");
}

TEST(AggregateCoefficient, SinglePrecisionDecidesRowFourteen) {
  const double a = AggregateCoefficient(10, 90, 30, 70);
  EXPECT_EQ(NearestKmaxRow(a), 14);
  EXPECT_LT(std::fabs(RowA(14) - a), std::fabs(RowA(15) - a));
  // The distances to rows 14 and 15 differ by less than 1e-7 ...
  EXPECT_LT(std::fabs(std::fabs(RowA(14) - a) - std::fabs(RowA(15) - a)), 1e-7);
  // ... and entirely in double precision the same inputs give row 15.
  const double allDouble = AllDoubleCoefficient(10, 90, 30, 70);
  EXPECT_EQ(FormatFixed(allDouble, 6), "0.491717");
  EXPECT_EQ(NearestKmaxRow(allDouble), 15);
  EXPECT_EQ(FormatFixed(Kmax(NearestKmaxRow(allDouble)), 4), "56.7539");
}

TEST(AggregateCoefficient, FollowsTheStepsLiterally) {
  const double f = static_cast<double>(0.01f);
  EXPECT_EQ(f, 0.009999999776482582);
  for (const double x : {0.0, 10.0, 26.0, 33.3, 74.0, 90.0, 100.0, -7.5, 1e6}) {
    const double e = x, d = 100 - x, b = x / 2, g = 100 - x / 2;
    const float fe = static_cast<float>(e * f), fd = static_cast<float>(d * f),
                fb = static_cast<float>(b * f);
    const double dg = g * f;
    double p = dg * static_cast<double>(fd);
    p = p + static_cast<double>(fe);
    const double s = p * 0.4142;
    const double t = static_cast<double>(fb) * static_cast<double>(fd) * 0.7013;
    EXPECT_EQ(AggregateCoefficient(e, d, b, g), s + t) << x;
  }
}

TEST(KmaxTable, HoldsThePrintedDecimalsWithTheirAnomalies) {
  ASSERT_EQ(KmaxTable.size(), 51u);
  struct Row {
    int row;
    double a;
    double kmax;
  };
  const Row rows[] = {
      {1, 0.414214, 53.5427},   // A off the rule 0.4142
      {2, 0.419942, 53.772},
      {5, 0.437166, 54.4602},   // A off the rule 0.437168
      {14, 0.488846, 56.5245},
      {19, 0.517555, 57.6714},  // A off the rule 0.517556
      {21, 0.52904, 58.1301},
      {26, 0.55775, 59.227},    // Kmax not 59.277
      {42, 0.649622, 62.9496},  // Kmax not 62.9469
      {44, 0.661106, 63.4056},
      {45, 0.66848, 63.635},    // A not 0.666848
      {50, 0.695558, 64.7818},
      {51, 0.701302, 65.0112},  // A off the rule 0.7013
  };
  for (const auto& r : rows) {
    EXPECT_EQ(RowA(r.row), r.a) << r.row;
    EXPECT_EQ(Kmax(r.row), r.kmax) << r.row;
  }
  EXPECT_EQ(FormatFixed(Kmax(26), 4), "59.2270");
  EXPECT_EQ(FormatFixed(Kmax(42), 4), "62.9496");
  EXPECT_EQ(FormatFixed(RowA(45), 6), "0.668480");
  // Every other row follows the rules to the printed digits.
  for (int r = 1; r <= 51; ++r) {
    if (r == 1 || r == 5 || r == 19 || r == 45 || r == 51) continue;
    EXPECT_EQ(FormatFixed(RowA(r), 6), FormatFixed(0.4142 + 0.005742 * (r - 1), 6))
        << r;
  }
}

TEST(KmaxTable, ColumnsRise) {
  for (int r = 2; r <= 51; ++r) {
    EXPECT_LT(RowA(r - 1), RowA(r)) << r;
    EXPECT_LT(Kmax(r - 1), Kmax(r)) << r;
  }
}

TEST(NearestKmaxRow, TiesGoToTheLowerRow) {
  const double a = 0.417078;
  ASSERT_EQ(std::fabs(RowA(1) - a), std::fabs(RowA(2) - a));  // an exact tie
  EXPECT_EQ(NearestKmaxRow(a), 1);
  EXPECT_EQ(FormatFixed(Kmax(NearestKmaxRow(a)), 4), "53.5427");
  EXPECT_EQ(NearestKmaxRow(std::nextafter(a, 1.0)), 2);
}

TEST(NearestKmaxRow, Ranges) {
  EXPECT_EQ(NearestKmaxRow(0.6644), 44);  // row 45 holds 0.66848
  EXPECT_EQ(FormatFixed(Kmax(NearestKmaxRow(0.6644)), 4), "63.4056");
  EXPECT_EQ(NearestKmaxRow(0.0), 1);
  EXPECT_EQ(NearestKmaxRow(-1.0), 1);
  EXPECT_EQ(NearestKmaxRow(-std::numeric_limits<double>::infinity()), 1);
  EXPECT_EQ(NearestKmaxRow(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(NearestKmaxRow(0.701302), 51);
  EXPECT_EQ(NearestKmaxRow(0.7), 51);
  EXPECT_EQ(NearestKmaxRow(1e6), 51);
  EXPECT_EQ(NearestKmaxRow(7.0e13), 51);
  // Beyond about 2^46 the differences to the last rows round to the same
  // double, and the strict comparison keeps the lower row (literal steps
  // 5 and 6); at 1e300 every difference is the same and row 1 stays.
  EXPECT_NE(NearestKmaxRow(1e15), 51);
  EXPECT_EQ(NearestKmaxRow(1e300), 1);
  EXPECT_EQ(NearestKmaxRow(std::numeric_limits<double>::infinity()), 1)
      << "every difference is infinite: no row is strictly nearer";
  for (int r = 1; r <= 51; ++r) EXPECT_EQ(NearestKmaxRow(RowA(r)), r);
}

TEST(AggregateCoefficient, HugeInputsAreWrittenWhole) {
  const double a = AggregateCoefficient(1e37, 0, 0, 0);
  EXPECT_GT(FormatFixed(a, 4).size(), 39u);  // never cut
  EXPECT_EQ(FormatFixed(a, 4).substr(0, 4), "4141");  // 0.01f is below 0.01
}

// The row as the window finds it: every row in turn, a row taking over
// only when strictly nearer.
int ScannedKmaxRow(double a) {
  int bestRow = 1;
  double bestDifference = std::fabs(RowA(1) - a);
  for (int r = 2; r <= calc::kKmaxRows; ++r) {
    if (bestDifference > std::fabs(RowA(r) - a)) {
      bestRow = r;
      bestDifference = std::fabs(RowA(r) - a);
    }
  }
  return bestRow;
}

// The quick search against the scan, over each kind of A that could part
// them, many of each.
TEST(NearestKmaxRow, FindsTheScansRow) {
  std::vector<std::pair<const char*, std::vector<double>>> kinds;
  std::vector<double>& combinations = kinds.emplace_back("the A of every structure combination", std::vector<double>{}).second;
  for (int epsilon = 2; epsilon <= 100; epsilon += 2) {
    for (int beta = 0; beta <= 100; beta += 2) {
      combinations.push_back(AggregateCoefficient(epsilon, 100 - epsilon, beta, 100 - beta));
    }
  }
  std::vector<double>& midpoints = kinds.emplace_back("midway between rows and the doubles beside", std::vector<double>{}).second;
  for (int r = 1; r < calc::kKmaxRows; ++r) {
    const double middle = (RowA(r) + RowA(r + 1)) / 2;
    for (double x = middle, y = middle, n = 0; n < 4; ++n) {
      midpoints.push_back(x);
      midpoints.push_back(y);
      x = std::nextafter(x, 0.0);
      y = std::nextafter(y, 1.0);
    }
  }
  std::mt19937_64 random(51);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double>& within = kinds.emplace_back("anywhere on the table", std::vector<double>{}).second;
  for (int i = 0; i < 20000; ++i) within.push_back(0.4 + 0.31 * unit(random));
  std::vector<double>& far = kinds.emplace_back("far off it, where differences round alike", std::vector<double>{}).second;
  for (int i = 0; i < 20000; ++i) far.push_back((i % 2 ? -1 : 1) * std::pow(10.0, 20 * unit(random) - 3));
  std::vector<double>& any = kinds.emplace_back("any bit pattern", std::vector<double>{}).second;
  for (int i = 0; i < 20000; ++i) any.push_back(std::bit_cast<double>(random()));
  kinds.emplace_back("infinities and NaN", std::vector<double>{std::numeric_limits<double>::infinity(),
                                                               -std::numeric_limits<double>::infinity(),
                                                               std::numeric_limits<double>::quiet_NaN()});
  for (const auto& [name, values] : kinds) {
    SCOPED_TRACE(name);
    for (const double a : values) ASSERT_EQ(NearestKmaxRow(a), ScannedKmaxRow(a)) << a;
  }
}

}  // namespace
