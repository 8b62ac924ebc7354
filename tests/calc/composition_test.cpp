// The permeable share lambda-ij and the composition sum.
#include "calc/composition.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "base/number_text.h"

namespace {

using calc::CompositionResult;
using calc::CompositionSum;
using base::FormatFixed;
using calc::kSizeClasses;
using base::ParseNumber;
using calc::PermeableShare;

using Nine = std::array<float, kSizeClasses>;

// ---------------------------------------------------------------- lambda-ij

struct ShareCase {
  const char* k;     // the K% field of the permeable-share group
  const char* kmax;  // the Kmax field
  const char* text;  // the λij% field
};

TEST(PermeableShare, EdgeCases) {
  const ShareCase cases[] = {
      {"52.8302%", "53.5427", "98.6693"},
      {"50", "53.5427", "93.3834"},
      {"", "53.5427", "0.0000"},
      {"60", "59.2270", "101.3052"},  // above 100, shown unchanged
      {"50.0000%", "59.2270", "84.4210"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(PermeableShare(ParseNumber(c.k), ParseNumber(c.kmax)), 4),
              c.text)
        << c.k << " / " << c.kmax;
  }
}

TEST(PermeableShare, FollowsTheStepsLiterally) {
  const double f = static_cast<double>(0.01f);
  const double k = 52.8302, kmax = 53.5427;
  const float kmaxSingle = static_cast<float>(kmax * f);
  EXPECT_EQ(PermeableShare(k, kmax), ((k * f) / static_cast<double>(kmaxSingle)) * 100);
}

TEST(PermeableShare, ZeroKmaxIsNotFinite) {
  const double v = PermeableShare(50, 0);
  EXPECT_TRUE(std::isinf(v));
  EXPECT_EQ(FormatFixed(v, 4), "inf");
  EXPECT_TRUE(std::isnan(PermeableShare(0, 0)));
  // A tiny Kmax: the text is shown whole, never cut to 15 characters.
  EXPECT_GT(FormatFixed(PermeableShare(50, 1e-12), 4).size(), 15u);
}

// ---------------------------------------------------------------- the sum

// Start medians in position order, fine to coarse (<0.001mm ... >1.0mm).
Nine StartMedians() {
  const char* texts[kSizeClasses] = {"0",      "0.0002", "0.0065",
                                     "0.003",  "0.0075", "0.0175",
                                     "0.0375", "0.075",  "0"};
  Nine d{};
  for (int i = 0; i < kSizeClasses; ++i) {
    d[static_cast<std::size_t>(i)] = static_cast<float>(ParseNumber(texts[i]));
  }
  return d;
}

// Percentages as the lab sheet lists them, from ">1.0mm" to "<0.001mm", turned
// into position order (fine first) as the handler does.
Nine FromCoarse(std::array<double, kSizeClasses> coarseFirst) {
  Nine p{};
  for (int i = 0; i < kSizeClasses; ++i) {
    p[static_cast<std::size_t>(kSizeClasses - 1 - i)] =
        static_cast<float>(coarseFirst[static_cast<std::size_t>(i)]);
  }
  return p;
}

struct SumCase {
  std::array<double, kSizeClasses> coarseFirst;
  double lambdaIj;
  const char* sumText;    // the two Σ di² λi % fields ("%0.7f")
  float permeable;        // SharedComposition.permeableSum
};

TEST(CompositionSum, EdgeCases) {
  const SumCase cases[] = {
      {{0, 5, 10, 20, 20, 20, 10, 10, 5}, 60, "0.0000145", 55.0f},
      {{0, 0, 30, 30, 20, 10, 10, 0, 0}, 50, "0.0000428", 40.0f},
      {{0, 5, 10, 20, 20, 20, 10, 10, 0}, 60, "0.0000173", 50.0f},
      {{0, 0, 0, 0, 0, 0, 0, 0, 30}, 20, "0.0000000", 20.0f},
      {{0, 5, 10, 20, 20, 20, 10, 10, 5}, 0, "0.0000000", 0.0f},
      {{10, 10, 10, 10, 10, 10, 10, 10, 20}, 0, "0.0000000", 0.0f},
      {{0, 0, 0, 0, 30, 0, 0, 0, 0}, 0, "0.0000000", 0.0f},
  };
  for (const auto& c : cases) {
    const CompositionResult r = CompositionSum(
        StartMedians(), FromCoarse(c.coarseFirst), static_cast<float>(c.lambdaIj));
    EXPECT_EQ(FormatFixed(r.sum, 7), c.sumText) << c.lambdaIj;
    EXPECT_EQ(r.permeable, c.permeable) << c.lambdaIj;
  }
}

TEST(CompositionSum, ExclusionChangesTheAnswer) {
  // Second case: counting the excluded "0.01~0.003mm" class would give
  // 0.0000470 instead of 0.0000428.
  const Nine d = StartMedians();
  const Nine p = FromCoarse({0, 0, 30, 30, 20, 10, 10, 0, 0});
  const double f = static_cast<double>(0.01f);
  // Crossing class is position 4 ("0.25~0.10mm", index 5): remaining share
  // 10; whole classes 4..1 with the excluded one (index 2) counted.
  double sum = static_cast<double>(d[5]) * ((10.0 * f) * static_cast<double>(d[5]));
  for (int k = 4; k >= 0; --k) {
    const double pk = p[static_cast<std::size_t>(k)], dk = d[static_cast<std::size_t>(k)];
    sum = sum + ((pk * dk) * dk) * f;
  }
  EXPECT_EQ(FormatFixed(sum, 7), "0.0000470");
  EXPECT_EQ(FormatFixed(CompositionSum(d, p, 50).sum, 7), "0.0000428");
}

TEST(CompositionSum, FollowsTheStepsLiterally) {
  // First case, step by step: crossing at position 5 with prev 45.
  const Nine d = StartMedians();
  Nine p = FromCoarse({0, 5, 10, 20, 20, 20, 10, 10, 5});
  const double f = static_cast<double>(0.01f);
  double r = 60.0 - 45.0;
  double sum = static_cast<double>(d[4]) *
               ((static_cast<double>(static_cast<float>(r)) * f) * static_cast<double>(d[4]));
  p[0] = 0;  // the finest non-zero class
  for (int k = 3; k >= 0; --k) {
    const double pk = p[static_cast<std::size_t>(k)], dk = d[static_cast<std::size_t>(k)];
    r = r + pk;
    sum = sum + ((pk * dk) * dk) * f;
  }
  const CompositionResult got =
      CompositionSum(d, FromCoarse({0, 5, 10, 20, 20, 20, 10, 10, 5}), 60);
  EXPECT_EQ(got.sum, sum);
  EXPECT_EQ(got.permeable, static_cast<float>(r));
  EXPECT_EQ(FormatFixed(got.sum, 10), FormatFixed(sum, 10));
}

TEST(CompositionSum, InputsAreTakenByValue) {
  const Nine d = StartMedians();
  const Nine p = FromCoarse({0, 5, 10, 20, 20, 20, 10, 10, 5});
  const Nine copy = p;
  (void)CompositionSum(d, p, 60);
  EXPECT_EQ(p, copy);
}

// No class crosses lambda-ij: every class counts whole, the exclusion still
// applies, the permeable sum is the total of the classes counted.
TEST(CompositionSum, NoCrossingCountsEveryClassWhole) {
  const Nine d = StartMedians();
  const double f = static_cast<double>(0.01f);

  // All "0" with lambda-ij 0 or more.
  for (double l : {0.0, 60.0, 100.0}) {
    const CompositionResult r = CompositionSum(d, Nine{}, static_cast<float>(l));
    EXPECT_EQ(FormatFixed(r.sum, 7), "0.0000000");
    EXPECT_EQ(r.permeable, 0.0f);
  }

  // A composition of exactly 100 with lambda-ij 100 or more: "<0.001mm"
  // (5, median 0) is excluded; the other 95 count whole.
  const Nine p = FromCoarse({0, 5, 10, 20, 20, 20, 10, 10, 5});
  double expected = 0;
  for (int k = 8; k >= 1; --k) {
    const double pk = p[static_cast<std::size_t>(k)], dk = d[static_cast<std::size_t>(k)];
    expected = expected + ((pk * dk) * dk) * f;
  }
  for (double l : {100.0, 150.0, 1e30}) {
    const CompositionResult r = CompositionSum(d, p, static_cast<float>(l));
    EXPECT_EQ(r.sum, expected) << l;
    EXPECT_EQ(FormatFixed(r.sum, 7), "0.0005004") << l;
    EXPECT_EQ(r.permeable, 95.0f) << l;
  }

  // The excluded class carries a median: Sigma lacks its term as well.
  const Nine q = FromCoarse({0, 0, 0, 0, 0, 0, 0, 40, 60});  // fine: 60, 40
  const CompositionResult r = CompositionSum(d, q, 100);
  EXPECT_EQ(r.permeable, 40.0f);
  const double only = ((40.0 * static_cast<double>(d[1])) * static_cast<double>(d[1])) * f;
  EXPECT_EQ(r.sum, only);

  // Lambda-ij NaN or infinite never crosses.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(CompositionSum(d, p, nan).permeable, 95.0f);
  EXPECT_EQ(CompositionSum(d, p, inf).sum, expected);
}

TEST(CompositionSum, NoCrossingNeverExceedsTheCompositionsTotal) {
  std::mt19937 random(20240601u);
  std::uniform_real_distribution<float> percent(0.0f, 30.0f);
  std::bernoulli_distribution zero(0.3);
  const Nine d = StartMedians();
  for (int n = 0; n < 20000; ++n) {
    Nine p{};
    float total = 0;
    for (float& x : p) {
      x = zero(random) ? 0.0f : percent(random);
      total = static_cast<float>(static_cast<double>(total) + static_cast<double>(x));
    }
    const CompositionResult r = CompositionSum(d, p, total + 1000.0f);
    ASSERT_LE(r.permeable, total);
    ASSERT_GE(r.permeable, 0.0f);
  }
  // Negative percentages typed past the numeric check: still bounded.
  const Nine negative = {-5, 10, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_LE(CompositionSum(d, negative, 100).permeable, 5.0f);
}

TEST(CompositionSum, FinestClassCrossingIsNotExcludedTwice) {
  // Only "<0.001mm" at 30, lambda 20: the crossing class is the finest
  // class itself; step 7 changes nothing that counts.
  const Nine d = StartMedians();
  const CompositionResult r = CompositionSum(d, FromCoarse({0, 0, 0, 0, 0, 0, 0, 0, 30}), 20);
  EXPECT_EQ(r.permeable, 20.0f);
  // The same with a median: the partial term is d * ((20 * 0.01f) * d).
  Nine dm = d;
  dm[0] = 0.5f;
  const CompositionResult rm = CompositionSum(dm, FromCoarse({0, 0, 0, 0, 0, 0, 0, 0, 30}), 20);
  EXPECT_EQ(rm.sum, 0.5 * ((20.0 * static_cast<double>(0.01f)) * 0.5));
}

}  // namespace

namespace {

struct TotalCase {
  const char* name;
  std::array<float, calc::kSizeClasses> percents;
  double total;
  bool addsUp;
};

TEST(CompositionTotal, AddsUpWithinHalfAPercent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TotalCase cases[] = {
      {"exactly 100", {0, 5, 10, 20, 20, 20, 10, 10, 5}, 100, true},
      {"half a percent under", {0, 4.5f, 10, 20, 20, 20, 10, 10, 5}, 99.5, true},
      {"half a percent over", {0.5f, 5, 10, 20, 20, 20, 10, 10, 5}, 100.5, true},
      {"0.6 under", {0, 4.4f, 10, 20, 20, 20, 10, 10, 5}, 99.4, false},
      {"145", {45, 5, 10, 20, 20, 20, 10, 10, 5}, 145, false},
      {"all zero, as at start", {}, 0, false},
      {"not a number", {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0, 0, 0, 100}, nan, false},
  };
  for (const TotalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::CompositionTotal total = calc::TotalOfComposition(c.percents);
    if (std::isnan(c.total)) {
      EXPECT_TRUE(std::isnan(total.total));
    } else {
      EXPECT_NEAR(total.total, c.total, 1e-6);
    }
    EXPECT_EQ(total.addsUp, c.addsUp);
  }
}

}  // namespace
