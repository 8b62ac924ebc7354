// The chart data against the calculations they plot.
#include "calc/chart_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calc/composition.h"
#include "calc/texture.h"
#include "calc/texture_chart.h"

namespace {

using calc::ChartValue;
using calc::ClassCount;
using Nine = std::array<float, calc::kSizeClasses>;

// Percentages listed coarse (">1.0mm") to fine ("<0.001mm"), as the window
// shows them; the calculations take them fine to coarse.
Nine FineToCoarse(const Nine& coarseToFine) {
  Nine out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[out.size() - 1 - i] = coarseToFine[i];
  return out;
}

constexpr Nine kStartMedians = {0, 0.0002f, 0.0065f, 0.003f, 0.0075f, 0.0175f, 0.0375f, 0.075f, 0};

TEST(ChartValue, ReadsOnlyWholeNumbers) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"K% with its sign", "52.8302%", 52.8302},
      {"integer", "26", 26.0},
      {"blanks around", "  12.5 ", 12.5},
      {"leading point", ".5", 0.5},
      {"trailing point", "5.", 5.0},
      {"exponent", "1.5e3", 1500.0},
      {"negative", "-3", -3.0},
      {"empty", "", std::nullopt},
      {"blanks only", "   ", std::nullopt},
      {"sign alone", "%", std::nullopt},
      {"letters", "abc", std::nullopt},
      {"number then letters", "12abc", std::nullopt},
      {"two signs", "12%%", std::nullopt},
      {"bare exponent", "1e", std::nullopt},
      {"infinite", "inf", std::nullopt},
      {"not a number", "-nan", std::nullopt},
      {"overflows to infinity", "1e999", std::nullopt},
      {"comma decimal", "12,5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChartValue(c.text), c.value);
  }
}

TEST(PorosityCurves, AreTheRowsOfTheGrid) {
  const auto curves = calc::PorosityCurves();
  const calc::PorosityGrid grid(52.83);
  ASSERT_EQ(curves.size(), 50u);
  for (int i = 1; i <= calc::kGridRows; ++i) {
    SCOPED_TRACE(testing::Message() << "the curve of epsilon " << 2 * i);
    const calc::PorosityCurve& curve = curves[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(curve.epsilon, 2 * i);
    EXPECT_EQ(curve.delta, 100 - 2 * i);
    for (int j = 1; j <= calc::kGridColumns; ++j) {
      const calc::ChartPoint& p = curve.points[static_cast<std::size_t>(j - 1)];
      EXPECT_EQ(p.x, 2.0 * (j - 1));
      EXPECT_EQ(p.y, grid.At(i, j).porosity);
    }
  }
}

TEST(PorosityCurves, SelectedPorositiesOfTheFormula) {
  struct Case {
    const char* name;
    int row, column;
    double ki;
  };
  const Case cases[] = {
      {"first cell", 1, 1, 52.8984},  {"beta 2", 1, 2, 53.123212},    {"epsilon 4", 2, 1, 52.2568},
      {"all fifty", 25, 26, 40.3675}, {"epsilon 98", 49, 1, 22.1016}, {"highest", 1, 51, 64.139},
      {"delta 0", 50, 37, 21.46},
  };
  const auto curves = calc::PorosityCurves();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::ChartPoint& p =
        curves[static_cast<std::size_t>(c.row - 1)].points[static_cast<std::size_t>(c.column - 1)];
    EXPECT_NEAR(p.y, c.ki, 1e-9);
    const int epsilon = 2 * c.row;
    const int beta = 2 * (c.column - 1);
    EXPECT_EQ(p.y, calc::TheoreticalPorosity(epsilon, 100 - epsilon, beta, 100 - beta));
  }
}

TEST(CombinationMark, NeedsFourWholePercentagesOfTheGrid) {
  struct Case {
    const char* name;
    const char *epsilon, *delta, *beta, *gamma;
    std::optional<double> ki;
  };
  const Case cases[] = {
      {"a search result", "26", "74", "90", "10", 52.83822},
      {"epsilon 0, off the grid rows but on its axes", "0", "100", "0", "100", 53.54},
      {"empty beta", "26", "74", "", "10", std::nullopt},
      {"fraction", "26.5", "73.5", "90", "10", std::nullopt},
      {"above 100", "101", "-1", "90", "10", std::nullopt},
      {"text", "26", "74", "x", "10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calc::SampleTexts texts;
    texts.epsilon = c.epsilon;
    texts.delta = c.delta;
    texts.beta = c.beta;
    texts.gamma = c.gamma;
    const auto mark = calc::CombinationMark(texts);
    ASSERT_EQ(mark.has_value(), c.ki.has_value());
    if (!mark) continue;
    EXPECT_NEAR(mark->porosity, *c.ki, 1e-9);
    const calc::StructureCombination& s = mark->combination;
    EXPECT_EQ(mark->porosity, calc::TheoreticalPorosity(s.epsilon, s.delta, s.beta, s.gamma));
  }
}

TEST(KmaxCurve, IsTheTableAsPrinted) {
  const auto points = calc::KmaxCurve();
  ASSERT_EQ(points.size(), 51u);
  for (std::size_t r = 0; r < points.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "the table's row of beta " << 2 * r);
    EXPECT_EQ(points[r].x, calc::KmaxTable[r].coefficientA);
    EXPECT_EQ(points[r].y, calc::KmaxTable[r].kmax);
  }
  struct Row {
    const char* name;
    int row;
    double a, kmax;
  };
  const Row rows[] = {
      {"first", 1, 0.414214, 53.5427},         {"Kmax 59.227", 26, 0.55775, 59.227},
      {"Kmax 62.9496", 42, 0.649622, 62.9496}, {"A 0.66848", 45, 0.66848, 63.635},
      {"last", 51, 0.701302, 65.0112},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(points[static_cast<std::size_t>(r.row - 1)], (calc::ChartPoint{r.a, r.kmax}));
  }
}

TEST(Grading, CumulativePercentFinerAtEachBoundary) {
  struct Case {
    const char* name;
    Nine coarseToFine;
    std::array<double, 8> finer;  // at 0.001, 0.003, ... 1.0 mm
    double total;
  };
  const Case cases[] = {
      {"a lab sample", {0, 5, 10, 20, 20, 20, 10, 10, 5}, {5, 15, 25, 45, 65, 85, 95, 100}, 100},
      {"zeros at both ends and between", {0, 0, 30, 0, 20, 10, 10, 0, 0}, {0, 0, 10, 20, 40, 40, 70, 70}, 70},
      {"a 145 % total", {20, 25, 30, 20, 20, 10, 10, 5, 5}, {5, 10, 20, 30, 50, 70, 100, 125}, 145},
      {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::Grading g = calc::GradingOf(FineToCoarse(c.coarseToFine), 60);
    for (std::size_t k = 0; k < g.finer.size(); ++k) {
      EXPECT_EQ(g.finer[k].x, calc::kClassBoundariesMm[k]);
      EXPECT_EQ(g.finer[k].y, c.finer[k]) << "boundary " << k;
    }
    EXPECT_EQ(g.total, c.total);
    EXPECT_EQ(g.classes.front().finerBoundMm, 0.0);
    EXPECT_TRUE(std::isinf(g.classes.back().coarserBoundMm));
    for (std::size_t k = 1; k < g.classes.size(); ++k) {
      EXPECT_EQ(g.classes[k].finerBoundMm, g.classes[k - 1].coarserBoundMm);
    }
  }
}

// A composition that adds up, as the window's hint judges it, gets the axis
// 0–100 in steps of 10 and its total as a person writes it, however its
// single-precision decimals add up; any other keeps its amount off.
TEST(Grading, AxisAndTotalAsTheKeyWritesThem) {
  struct Case {
    const char* name;
    Nine coarseToFine;
    calc::PercentAxis axis;
    const char* total;
  };
  const Case cases[] = {
      {"a lab sample", {0, 5, 10, 20, 20, 20, 10, 10, 5}, {100, 11}, "100"},
      {"decimals a hair over 100", {0.1f, 4.9f, 10.3f, 19.7f, 20.1f, 19.9f, 10.3f, 9.7f, 5}, {100, 11}, "100"},
      {"decimals a hair under 100", {12.3f, 7.7f, 10.1f, 19.9f, 20.2f, 19.8f, 0.3f, 4.7f, 5}, {100, 11}, "100"},
      {"0.4 short, within the hint's tolerance", {0, 5, 10, 20, 20, 20, 10, 10, 4.6f}, {100, 11}, "99.6"},
      {"0.5 over, the tolerance's edge", {0, 5, 10, 20, 20, 20, 10, 10, 5.5f}, {100, 11}, "100.5"},
      {"0.6 over, beyond the tolerance", {0, 5, 10, 20, 20, 20, 10, 10, 5.6f}, {110, 12}, "100.6"},
      {"0.6 short, beyond the tolerance", {0, 5, 10, 20, 20, 20, 10, 10, 4.4f}, {100, 11}, "99.4"},
      {"0.5625 short: up to four decimals", {0, 5, 10, 20, 20, 20, 10, 10, 4.4375f}, {100, 11}, "99.4375"},
      {"a 145 % total", {20, 25, 30, 20, 20, 10, 10, 5, 5}, {150, 16}, "145"},
      {"200 %, the most steps of 10", {100, 25, 25, 20, 10, 10, 5, 5, 0}, {200, 21}, "200"},
      {"1000 %, eleven ticks", {900, 25, 25, 20, 10, 10, 5, 5, 0}, {1000, 11}, "1000"},
      {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {100, 11}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Nine percents = FineToCoarse(c.coarseToFine);
    const calc::Grading g = calc::GradingOf(percents, 60);
    EXPECT_EQ(g.addsUp, calc::TotalOfComposition(percents).addsUp);
    EXPECT_EQ(calc::GradingAxis(g), c.axis);
    EXPECT_EQ(calc::GradingTotalText(g), c.total);
  }
}

// The classes shaded as permeable are the classes the composition sum
// counts: their counted parts add up to its permeable sum.
TEST(Grading, PermeableClassesFollowTheCompositionSum) {
  constexpr auto W = ClassCount::Whole;
  constexpr auto P = ClassCount::Partial;
  constexpr auto X = ClassCount::Excluded;
  constexpr auto N = ClassCount::NotCounted;
  struct Case {
    const char* name;
    Nine coarseToFine;
    float lambdaIj;
    std::array<ClassCount, 9> counts;  // fine to coarse
    int crossing;                      // fine to coarse, -1 none
    double remaining;
    float permeable;
  };
  const Case cases[] = {
      {"crossing in the middle, finest excluded",
       {0, 5, 10, 20, 20, 20, 10, 10, 5},
       60,
       {X, W, W, W, P, N, N, N, N},
       4,
       15,
       55},
      {"zeros finer than the excluded class stay whole",
       {0, 0, 30, 30, 20, 10, 10, 0, 0},
       50,
       {W, W, X, W, W, P, N, N, N},
       5,
       10,
       40},
      {"reaching lambda-ij exactly does not cross",
       {0, 5, 10, 20, 20, 20, 10, 10, 0},
       60,
       {W, X, W, W, W, P, N, N, N},
       5,
       0,
       50},
      {"the finest class crosses at once",
       {0, 0, 0, 0, 0, 0, 0, 0, 30},
       20,
       {P, N, N, N, N, N, N, N, N},
       0,
       20,
       20},
      {"no class crosses", {0, 0, 0, 0, 0, 0, 10, 20, 30}, 80, {X, W, W, W, W, W, W, W, W}, -1, 0, 30},
      {"a 145 % total",
       {20, 25, 30, 20, 20, 10, 10, 5, 5},
       98.6693f,
       {X, W, W, W, W, W, P, N, N},
       6,
       28.6693,
       93.6693f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Nine percents = FineToCoarse(c.coarseToFine);
    const calc::Grading g = calc::GradingOf(percents, c.lambdaIj);
    const calc::PermeableClasses split = calc::SplitPermeableClasses(percents, c.lambdaIj);
    EXPECT_EQ(split.crossing, c.crossing);
    double counted = 0;
    for (std::size_t k = 0; k < 9; ++k) {
      EXPECT_EQ(g.classes[k].count, c.counts[k]) << "position " << k;
      counted += g.classes[k].countedPercent;
    }
    if (c.crossing >= 0) {
      EXPECT_NEAR(g.classes[static_cast<std::size_t>(c.crossing)].countedPercent, c.remaining, 1e-4);
    }
    const calc::CompositionResult sum = calc::CompositionSum(kStartMedians, percents, c.lambdaIj);
    EXPECT_FLOAT_EQ(static_cast<float>(counted), sum.permeable);
    EXPECT_FLOAT_EQ(sum.permeable, c.permeable);
  }
}

TEST(PositionPercents, ReadsTheTextsAsTheCompositionSumDoes) {
  const std::array<std::string, 9> texts = {"1", "2", "3.5", "", "abc", "6", "7", "8", "12345678901234.5"};
  const Nine p = calc::PositionPercents(texts);
  // Coarse to fine becomes fine to coarse; a field is read as 14 characters
  // and with atof, so an empty or non-numeric text counts as 0.
  const Nine expected = {12345678901234.0f, 8, 7, 6, 0, 0, 3.5f, 2, 1};
  EXPECT_EQ(p, expected);
}

// --- The texture chart's geometry ---------------------------------------------

TEST(TernaryPoint, PutsEachCornerAndEdgeWhereTheTriangleHasIt) {
  struct Case {
    const char* name;
    double sand, silt, clay;
    double x, y;
  };
  const double h = std::sqrt(3.0) / 2 * 100;  // an equilateral triangle of side 100
  const Case cases[] = {
      {"all sand: bottom left", 100, 0, 0, 0, 0},
      {"all silt: bottom right", 0, 100, 0, 100, 0},
      {"all clay: the top", 0, 0, 100, 50, h},
      {"half sand, half silt: the bottom's middle", 50, 50, 0, 50, 0},
      {"half sand, half clay: the left edge's middle", 50, 0, 50, 25, h / 2},
      {"a third each: the centre", 100.0 / 3, 100.0 / 3, 100.0 / 3, 50, h / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::ChartPoint p = calc::TernaryPoint(c.sand, c.silt, c.clay);
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
  }
}

// Clay alone sets the height; as much sand as silt puts a point on the
// line from the clay corner down the middle.
TEST(TernaryPoint, HeightIsClayAndAsMuchSandAsSiltIsOnTheAxis) {
  for (double clay = 0; clay <= 100; clay += 12.5) {
    SCOPED_TRACE(clay);
    const calc::ChartPoint p = calc::TernaryPoint((100 - clay) / 2, (100 - clay) / 2, clay);
    EXPECT_NEAR(p.y, clay * calc::kTriangleHeight / 100, 1e-9);
    EXPECT_NEAR(p.x, 50, 1e-9);  // as much sand as silt: on the triangle's axis
  }
}

bool InsidePolygon(const std::vector<calc::ChartPoint>& polygon, const calc::ChartPoint& p) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto& a = polygon[i];
    const auto& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Each class's name goes inside its class, and the point is in the class
// the classifier gives it: the label never names the neighbour it sits in.
TEST(LabelPoint, LiesInsideEveryTriangleClassAndClassifiesAsIt) {
  struct System {
    const char* name;
    std::span<const calc::ClassPolygon> polygons;
    const calc::TextureScale& scale;
  };
  const System systems[] = {{"美国制", calc::UsdaPolygons(), calc::UsdaScale()},
                            {"国际制", calc::IsssPolygons(), calc::IsssScale()}};
  for (const System& system : systems) {
    for (const calc::ClassPolygon& polygon : system.polygons) {
      for (double widthPerHeight : {1.0, 3.0}) {
        SCOPED_TRACE(std::string(system.name) + " " + polygon.name + " name width " + std::to_string(widthPerHeight));
        const std::vector<calc::ChartPoint> plane = calc::PlanePolygon(polygon);
        const calc::ChartPoint label = calc::LabelPoint(plane, widthPerHeight);
        EXPECT_TRUE(InsidePolygon(plane, label));
        // Back from the plane to fractions: clay from the height, silt from across.
        const double clay = label.y / calc::kTriangleHeight * 100;
        const double silt = label.x - clay / 2;
        EXPECT_EQ(calc::Classify(system.scale, {100 - silt - clay, silt, clay}), polygon.name);
      }
    }
  }
}

// In a bent class the centre of its corners lies outside it; the label
// point does not.
TEST(LabelPoint, StaysInsideABentPolygon) {
  // A C open to the right: its corners' centre falls in the opening.
  const std::vector<calc::ChartPoint> c = {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}};
  double cx = 0;
  double cy = 0;
  for (const auto& p : c) {
    cx += p.x / static_cast<double>(c.size());
    cy += p.y / static_cast<double>(c.size());
  }
  ASSERT_FALSE(InsidePolygon(c, {cx, cy}));
  EXPECT_TRUE(InsidePolygon(c, calc::LabelPoint(c)));
}

// A wide name goes where the class is widest, not where it is deepest.
TEST(LabelPoint, AWideNameTakesTheWidePart) {
  // A tall narrow post (x 0–2, y 0–20) on a wide low slab (x 0–20, y 0–4).
  const std::vector<calc::ChartPoint> shape = {{0, 0}, {20, 0}, {20, 4}, {2, 4}, {2, 20}, {0, 20}};
  const calc::ChartPoint square = calc::LabelPoint(shape, 1);
  const calc::ChartPoint wide = calc::LabelPoint(shape, 6);
  EXPECT_TRUE(InsidePolygon(shape, square));
  EXPECT_TRUE(InsidePolygon(shape, wide));
  EXPECT_GT(wide.x, 6);  // in the slab, away from the post
  EXPECT_LT(wide.y, 4);
}

TEST(TriangleTicks, EachAxisIsReadOnItsEdgeAndPointsOut) {
  struct Case {
    const char* name;
    int fraction;
    calc::ChartPoint zero;     // the edge point where the fraction is 0
    calc::ChartPoint hundred;  // its corner
  };
  const double h = calc::kTriangleHeight;
  const Case cases[] = {
      {"sand along the bottom, right to left", 0, {100, 0}, {0, 0}},
      {"silt on the right edge, top to bottom", 1, {50, h}, {100, 0}},
      {"clay on the left edge, bottom to top", 2, {0, 0}, {50, h}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<calc::TriangleTick> ticks = calc::TriangleTicks(c.fraction);
    ASSERT_EQ(ticks.size(), 11u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      const calc::TriangleTick& tick = ticks[i];
      EXPECT_EQ(tick.percent, static_cast<int>(i) * 10);
      const double share = tick.percent / 100.0;
      EXPECT_NEAR(tick.onEdge.x, c.zero.x + (c.hundred.x - c.zero.x) * share, 1e-9);
      EXPECT_NEAR(tick.onEdge.y, c.zero.y + (c.hundred.y - c.zero.y) * share, 1e-9);
      EXPECT_NEAR(std::hypot(tick.outward.x, tick.outward.y), 1, 1e-9);
      // Outward: a step along it leaves the triangle.
      const calc::ChartPoint out{tick.onEdge.x + tick.outward.x, tick.onEdge.y + tick.outward.y};
      const double s3 = std::sqrt(3.0);
      EXPECT_TRUE(out.y < 0 || out.y > s3 * out.x + 1e-9 || out.y > s3 * (100 - out.x) + 1e-9);
      // The line of the fraction constant runs along the tick's way.
      const double cross = (tick.across.x - tick.onEdge.x) * tick.outward.y - (tick.across.y - tick.onEdge.y) * tick.outward.x;
      EXPECT_NEAR(cross, 0, 1e-9);
    }
  }
}

TEST(EqualScaleBox, WidensOneAxisSoThatAUnitIsAsLongEitherWay) {
  struct Case {
    const char* name;
    double width, height;
  };
  const calc::PlaneBox content{-10, 110, -10, 90};  // 120 across, 100 up
  const Case cases[] = {{"a wide plot", 900, 400}, {"a tall plot", 300, 700}, {"the box's own shape", 600, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const calc::PlaneBox box = calc::EqualScaleBox(content, c.width, c.height);
    EXPECT_NEAR((box.xMax - box.xMin) / c.width, (box.yMax - box.yMin) / c.height, 1e-12);
    EXPECT_LE(box.xMin, content.xMin);
    EXPECT_GE(box.xMax, content.xMax);
    EXPECT_LE(box.yMin, content.yMin);
    EXPECT_GE(box.yMax, content.yMax);
    // Widened about the middle, and only one way.
    EXPECT_NEAR(box.xMin + box.xMax, content.xMin + content.xMax, 1e-9);
    EXPECT_NEAR(box.yMin + box.yMax, content.yMin + content.yMax, 1e-9);
    EXPECT_TRUE(box.xMin == content.xMin || box.yMin == content.yMin);
  }
  EXPECT_EQ(calc::EqualScaleBox(content, 0, 400), content);  // a plot not laid out yet
}

// The bands cover 0–100 % without gap or overlap, and a value in a band
// is classed as the band's name.
TEST(KachinskyBands, TileTheAxisAsTheScaleClasses) {
  for (const calc::KachinskySoilType type : calc::kKachinskySoilTypes) {
    SCOPED_TRACE(calc::SoilTypeName(type));
    const calc::TextureScale& scale = calc::KachinskyScale(type);
    const std::vector<calc::ScaleBand> bands = calc::KachinskyBands(scale);
    ASSERT_EQ(bands.size(), 9u);
    EXPECT_EQ(bands.front().from, 0);
    EXPECT_EQ(bands.back().to, 100);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      if (i > 0) {
        EXPECT_EQ(bands[i].from, bands[i - 1].to);
      }
      for (double at : {bands[i].from, (bands[i].from + bands[i].to) / 2}) {
        EXPECT_EQ(calc::Classify(scale, {at, 0, 0}), bands[i].name) << at;
      }
    }
  }
  // The soil types' scales differ: 重壤土 begins at 40, 45 and 30.
  EXPECT_EQ(calc::KachinskyBands(calc::KachinskyScale(calc::KachinskySoilType::Podzolic))[5].from, 40);
  EXPECT_EQ(calc::KachinskyBands(calc::KachinskyScale(calc::KachinskySoilType::SteppeAndRedYellow))[5].from, 45);
  EXPECT_EQ(calc::KachinskyBands(calc::KachinskyScale(calc::KachinskySoilType::Solonetzic))[5].from, 30);
}

// 中国制: the clay group on the bar, the sand and loam classes as regions
// of the plane below it; a point inside a region classes as it.
TEST(ChinaChart, ClayGroupOnTheBarAndTheRestAsRegionsOfThePlane) {
  const calc::ChinaChart china = calc::ChinaChartOf(calc::ChinaScale());
  ASSERT_EQ(china.clayBands.size(), 4u);
  EXPECT_EQ(china.planeBand.from, 0);
  EXPECT_EQ(china.planeBand.to, china.clayBands.front().from);
  EXPECT_EQ(china.clayBands.back().to, 100);
  for (std::size_t i = 0; i < china.clayBands.size(); ++i) {
    const calc::ScaleBand& band = china.clayBands[i];
    if (i > 0) {
      EXPECT_EQ(band.from, china.clayBands[i - 1].to);
    }
    EXPECT_EQ(calc::Classify(calc::ChinaScale(), {50, 20, (band.from + band.to) / 2}), band.name);
  }
  ASSERT_EQ(china.plane.size(), 8u);
  for (const calc::PlaneRegion& region : china.plane) {
    SCOPED_TRACE(region.name);
    for (const calc::ChartPoint& v : region.vertices) {
      EXPECT_GE(v.x, 0);
      EXPECT_GE(v.y, 0);
      EXPECT_LE(v.x + v.y, 100 + 1e-9);  // 砂粒 and 粗粉粒 together never above the whole
    }
    const calc::ChartPoint inside = calc::LabelPoint(region.vertices);
    ASSERT_TRUE(InsidePolygon(region.vertices, inside));
    EXPECT_EQ(calc::Classify(calc::ChinaScale(), {inside.x, inside.y, 10}), region.name);
  }
  // The sand classes are strips of 砂粒 cut by the diagonal: 极重砂土 is the corner 80–100.
  const auto heaviest = std::find_if(china.plane.begin(), china.plane.end(),
                                     [](const calc::PlaneRegion& r) { return r.name == "极重砂土"; });
  ASSERT_NE(heaviest, china.plane.end());
  EXPECT_EQ(heaviest->vertices.size(), 3u);
}

TEST(TextureSystemName, NamesTheFourInTheirOrder) {
  const char* names[] = {"美国制", "国际制", "卡庆斯基制", "中国制"};
  for (std::size_t i = 0; i < calc::kTextureSystems.size(); ++i) {
    EXPECT_STREQ(calc::TextureSystemName(calc::kTextureSystems[i]), names[i]);
  }
}

}  // namespace
