// The grading curve read exactly and the figures read from it, against
// hand-worked values.
#include "calc/grading.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using calc::ClassPercents;
using calc::DiameterReading;
using calc::GradingCurve;
using Where = calc::DiameterReading::Where;
using Texts = std::array<std::string, calc::kSizeClasses>;

// Percentages listed coarse (">1.0mm") to fine ("<0.001mm"), as the window
// shows them; the curve takes them fine to coarse.
ClassPercents FineToCoarse(const ClassPercents& coarseToFine) {
  ClassPercents out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[out.size() - 1 - i] = coarseToFine[i];
  return out;
}

GradingCurve CurveOf(const ClassPercents& coarseToFine) {
  const std::optional<GradingCurve> curve = calc::GradingCurveOf(FineToCoarse(coarseToFine));
  EXPECT_TRUE(curve.has_value());
  return curve.value_or(GradingCurve{});
}

// Percent finer than 0.001, 0.003, 0.01, 0.05, 0.10, 0.25, 0.5 and 1.0 mm:
// 10, 30, 40, 60, 70, 80, 90, 100.
constexpr ClassPercents kWorked = {0, 10, 10, 10, 10, 20, 10, 20, 10};

const double kLog2Over3 = std::log10(2.0) / std::log10(3.0);
const double kLog2Over5 = std::log10(2.0) / std::log10(5.0);

TEST(GradingCurve, PercentFinerThanEachBoundary) {
  struct Case {
    const char* name;
    ClassPercents coarseToFine;
    std::array<double, 8> finer;
    bool relative;
  };
  const Case cases[] = {
      {"adds up", kWorked, {10, 30, 40, 60, 70, 80, 90, 100}, false},
      {"gravel is never finer than 1.0 mm", {40, 10, 10, 10, 10, 5, 5, 5, 5}, {5, 10, 15, 20, 30, 40, 50, 60}, false},
      {"twice 100, taken relative to its total", {0, 20, 20, 20, 20, 40, 20, 40, 20},
       {10, 30, 40, 60, 70, 80, 90, 100}, true},
      {"80, taken relative to its total", {0, 8, 8, 8, 8, 16, 8, 16, 8}, {10, 30, 40, 60, 70, 80, 90, 100}, true},
      {"everything in one class", {0, 0, 0, 0, 100, 0, 0, 0, 0}, {0, 0, 0, 0, 100, 100, 100, 100}, false},
      {"decimals that add up to 100 only up to rounding", {0, 0.1, 0.2, 29.7, 0, 0, 0, 0, 70},
       {70, 70, 70, 70, 70, 99.7, 99.9, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GradingCurve curve = CurveOf(c.coarseToFine);
    EXPECT_EQ(curve.relative, c.relative);
    for (std::size_t k = 0; k < c.finer.size(); ++k) EXPECT_NEAR(curve.finer[k], c.finer[k], 1e-12) << k;
  }
}

TEST(GradingCurve, NoneWithoutAReadableComposition) {
  struct Case {
    const char* name;
    ClassPercents coarseToFine;
    const char* hint;
  };
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, "九个径级的机械组成都是 0，质地与粒径特征未定。"},
      {"a negative class", {0, 10, 10, 10, 10, 20, 10, 50, -20}, "九个径级的机械组成须是不小于 0 的数，质地与粒径特征未定。"},
      {"an infinite class", {0, 10, 10, 10, 10, 20, 10, 20, kInfinity}, "九个径级的机械组成须是不小于 0 的数，质地与粒径特征未定。"},
      {"not a number", {0, 10, 10, 10, 10, 20, 10, 20, std::nan("")}, "九个径级的机械组成须是不小于 0 的数，质地与粒径特征未定。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(calc::GradingCurveOf(FineToCoarse(c.coarseToFine)).has_value());
    EXPECT_EQ(calc::GradingHint(FineToCoarse(c.coarseToFine)), c.hint);
  }
}

TEST(GradingCurve, HintSaysWhenTakenRelative) {
  struct Case {
    const char* name;
    ClassPercents coarseToFine;
    const char* hint;
  };
  const Case cases[] = {
      {"adds up", kWorked, ""},
      {"adds up only up to rounding", {0, 0.1, 0.2, 29.7, 0, 0, 0, 0, 70}, ""},
      {"twice 100", {0, 20, 20, 20, 20, 40, 20, 40, 20}, "质地与粒径特征按九个径级占其合计 200% 的比例计算。"},
      {"within the window's tolerance but not 100", {0, 10, 10, 10, 10, 20, 10, 20, 9.8},
       "质地与粒径特征按九个径级占其合计 99.8% 的比例计算。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calc::GradingHint(FineToCoarse(c.coarseToFine)), c.hint);
  }
}

TEST(PercentFinerAt, LinearInTheLogarithmOfTheDiameter) {
  const GradingCurve curve = CurveOf(kWorked);
  struct Case {
    const char* name;
    double mm;
    std::optional<double> percent;
  };
  const Case cases[] = {
      {"USDA clay limit, between 0.001 and 0.003", 0.002, 10 + 20 * kLog2Over3},
      {"ISSS silt limit, between 0.01 and 0.05", 0.02, 40 + 20 * kLog2Over5},
      {"geometric middle of 0.01 and 0.05", 0.01 * std::sqrt(5.0), 50},
      {"on the finest boundary", 0.001, 10},
      {"on an inner boundary", 0.25, 80},
      {"on the coarsest boundary", 1.0, 100},
      {"finer than the curve", 0.0009, std::nullopt},
      {"coarser than the curve", 2.0, std::nullopt},
      {"not a diameter", std::nan(""), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> percent = calc::PercentFinerAt(curve, c.mm);
    ASSERT_EQ(percent.has_value(), c.percent.has_value());
    if (percent) {
      EXPECT_NEAR(*percent, *c.percent, 1e-12);
    }
  }
}

TEST(DiameterAtPercent, InverseOfTheInterpolation) {
  struct Case {
    const char* name;
    ClassPercents coarseToFine;
    double percent;
    Where where;
    double mm;
  };
  const Case cases[] = {
      {"on the finest boundary", kWorked, 10, Where::Within, 0.001},
      {"on an inner boundary", kWorked, 60, Where::Within, 0.05},
      {"geometric middle of 0.01 and 0.05", kWorked, 50, Where::Within, 0.01 * std::sqrt(5.0)},
      {"middle of the finest segment", {0, 0, 0, 0, 0, 64, 20, 12, 4}, 10, Where::Within, 0.001 * std::sqrt(3.0)},
      {"finer than 0.001 mm", {0, 0, 0, 0, 0, 0, 0, 50, 50}, 10, Where::Finer, 0},
      {"coarser than 1.0 mm", {50, 10, 10, 10, 10, 5, 5, 0, 0}, 60, Where::Coarser, 0},
      {"flat where a class is empty: its finest point", {0, 10, 10, 10, 10, 30, 0, 20, 10}, 30, Where::Within, 0.003},
      {"reached only at 1.0 mm", {40, 60, 0, 0, 0, 0, 0, 0, 0}, 60, Where::Within, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiameterReading reading = calc::DiameterAtPercent(CurveOf(c.coarseToFine), c.percent);
    EXPECT_EQ(reading.where, c.where);
    if (c.where == Where::Within) {
      EXPECT_NEAR(reading.mm, c.mm, c.mm * 1e-12);
    }
  }
}

TEST(DiameterAtPercent, ReadsBackThePercentOnARisingCurve) {
  const GradingCurve curve = CurveOf({3, 7, 11, 13, 17, 19, 12, 10, 8});
  for (double percent = 8; percent <= 97; percent += 0.5) {
    SCOPED_TRACE(testing::Message() << percent << "% finer");
    const DiameterReading reading = calc::DiameterAtPercent(curve, percent);
    ASSERT_EQ(reading.where, Where::Within);
    EXPECT_NEAR(calc::PercentFinerAt(curve, reading.mm).value_or(-1), percent, 1e-9);
  }
}

TEST(GradingTexts, FiguresOfHandWorkedCurves) {
  struct Case {
    const char* name;
    ClassPercents coarseToFine;
    calc::GradingTexts texts;
  };
  const Case cases[] = {
      {"d's on boundaries", kWorked, {"0.001", "0.003", "0.02236", "0.05", "50.00", "0.18", "40.0", "0.0"}},
      {"everything between 0.05 and 0.01 mm: d = 0.01 · 5^(p/100)",
       {0, 0, 0, 0, 0, 100, 0, 0, 0},
       {"0.01175", "0.01621", "0.02236", "0.02627", "2.24", "0.85", "0.0", "0.0"}},
      {"finer than the curve: no Cu, no Cc", {0, 0, 0, 0, 0, 0, 0, 50, 50},
       {"<0.001", "<0.001", "0.001", "0.001246", "未定", "未定", "100.0", "0.0"}},
      {"coarser than the curve, physical clay of the fine earth", {50, 10, 10, 10, 10, 5, 5, 0, 0},
       {"0.05", "0.25", "1", ">1.0", "未定", "未定", "10.0", "50.0"}},
      {"all gravel: no fine earth", {100, 0, 0, 0, 0, 0, 0, 0, 0},
       {">1.0", ">1.0", ">1.0", ">1.0", "未定", "未定", "未定", "100.0"}},
      {"taken relative to a total of 200", {0, 20, 20, 20, 20, 40, 20, 40, 20},
       {"0.001", "0.003", "0.02236", "0.05", "50.00", "0.18", "40.0", "0.0"}},
      {"gravel relative to a total of 50", {25, 0, 0, 0, 0, 25, 0, 0, 0},
       {"0.0138", "0.02627", "0.05", ">1.0", "未定", "未定", "0.0", "50.0"}},
      // 90 of a fine earth of 160 is 56.25 exactly, which rounds half to
      // even as GB/T 8170 rounds; read through the shares of a total of
      // 210 it came to 56.2500…1 and showed 56.3.
      {"physical clay of the fine earth from the percentages as given", {50, 10, 15, 25, 15, 5, 50, 30, 10},
       {"0.001496", "0.00522", "0.07937", "0.1798", "120.15", "0.10", "56.2", "23.8"}},
      {"physical clay 30 of 160 rounds up to even", {10, 0, 50, 50, 10, 20, 20, 0, 10},
       {"0.004572", "0.05359", "0.1581", "0.2159", "47.22", "2.91", "18.8", "5.9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::GradingTexts texts = calc::GradingTextsOf(calc::GradingFiguresOf(CurveOf(c.coarseToFine)));
    EXPECT_EQ(texts.d10, c.texts.d10);
    EXPECT_EQ(texts.d30, c.texts.d30);
    EXPECT_EQ(texts.d50, c.texts.d50);
    EXPECT_EQ(texts.d60, c.texts.d60);
    EXPECT_EQ(texts.cu, c.texts.cu);
    EXPECT_EQ(texts.cc, c.texts.cc);
    EXPECT_EQ(texts.physicalClay, c.texts.physicalClay);
    EXPECT_EQ(texts.gravel, c.texts.gravel);
  }
}

TEST(GradingTexts, AllUndeterminedWithoutACurve) {
  const calc::GradingTexts texts = calc::GradingTextsOf(std::nullopt);
  for (const std::string* text : {&texts.d10, &texts.d30, &texts.d50, &texts.d60, &texts.cu, &texts.cc,
                                  &texts.physicalClay, &texts.gravel}) {
    EXPECT_EQ(*text, "未定");
  }
}

TEST(DiameterText, FourSignificantDigits) {
  struct Case {
    const char* name;
    double mm;
    const char* text;
  };
  const Case cases[] = {
      {"rounds the fifth digit", 0.0123456, "0.01235"},
      {"rounds up into the next decade", 0.099996, "0.1"},
      {"no trailing zeros", 0.5, "0.5"},
      {"finest", 0.001, "0.001"},
      {"coarsest", 1.0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calc::DiameterText({Where::Within, c.mm}), c.text);
  }
  EXPECT_EQ(calc::DiameterText({Where::Finer, 0}), "<0.001");
  EXPECT_EQ(calc::DiameterText({Where::Coarser, 0}), ">1.0");
}

// The text is to_chars's general form to four digits, made the cheap way:
// the same over the whole curve, at the decades' edges and at the halves
// where the fifth digit is a 5 and rounding goes by the binary value.
TEST(DiameterText, TheGeneralFormToFourDigits) {
  const auto general = [](double mm) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, mm, std::chars_format::general, 4).ptr;
    return std::string(buffer, end);
  };
  std::vector<double> values;
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> exponent(-3, 0);
  for (int i = 0; i < 200000; ++i) values.push_back(std::pow(10.0, exponent(random)));
  for (const double power : {0.001, 0.01, 0.1, 1.0}) {
    for (const double edge : {power, power * (1 - 5e-5), power * (1 - 4.9e-5), power * (1 - 5.1e-5)}) {
      double v = edge;
      for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0);
      for (int step = 0; step < 8; ++step, v = std::nextafter(v, 2.0)) values.push_back(v);
    }
  }
  for (int digits = 1000; digits <= 9999; ++digits) {
    for (const double scale : {1e-7, 1e-6, 1e-5, 1e-4}) values.push_back((digits + 0.5) * scale);
  }
  for (const double mm : values) {
    if (mm < 0.001 || mm > 1.0) continue;
    ASSERT_EQ(calc::DiameterText({Where::Within, mm}), general(mm)) << std::hexfloat << mm;
  }
}

TEST(ClassPercentsOf, ReadsTheFieldsAsTheWindowDoes) {
  const Texts texts = {"", "10.5", " 20", "abc", "1e1", "0.25", "5", "7.75", "12345678901234567"};
  const ClassPercents percents = calc::ClassPercentsOf(texts);
  // Position order, fine to coarse; a field is read as its first 14 bytes.
  const ClassPercents expected = {12345678901234, 7.75, 5, 0.25, 10, 0, 20, 10.5, 0};
  EXPECT_EQ(percents, expected);
}

}  // namespace
