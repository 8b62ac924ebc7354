// What the theoretical-curve charts plot, from the calculations they show:
// the porosity grid, the Kmax table, the composition's permeable part and
// the texture chart's plane.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/aggregate.h"
#include "calc/composition.h"
#include "calc/structure.h"

namespace calc {

struct ChartPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ChartPoint&) const = default;
};

// The texts of a sample as the main window shows them.
struct SampleTexts {
  std::string particleDensity;                          // 土粒密度, g·cm⁻³
  std::string bulkDensity;                              // 土壤容重, g·cm⁻³
  std::array<std::string, kSizeClasses> classPercents;  // coarse (">1.0mm") to fine ("<0.001mm")
  std::string porosity;                                 // K%
  std::string epsilon;                                  // ε %
  std::string delta;                                    // δ %
  std::string beta;                                     // β %
  std::string gamma;                                    // γ %
  std::string coefficientA;                             // A
  std::string kmax;                                     // Kmax
  std::string permeableShare;                           // λij %
  std::string compositionSum;                           // Σ di² λi %, cm²
  std::string permeability;                             // u, mm·min⁻¹
};

// A field text as a value to mark on a chart: a finite C-locale number with
// nothing after it but blanks or one "%" (K% is shown with its sign).
// nullopt for an empty text, for any other text and for "inf" or "nan".
std::optional<double> ChartValue(std::string_view text);

// One row of the porosity grid as a curve: Ki (%) against beta (%).
struct PorosityCurve {
  int epsilon = 0;
  int delta = 0;
  std::array<ChartPoint, kGridColumns> points{};
};

// The 50 rows of the grid, epsilon 2 to 100.
std::array<PorosityCurve, kGridRows> PorosityCurves();

// The combination in the four structure fields and its Ki. nullopt unless
// all four are whole numbers from 0 to 100, the grid's range.
struct MarkedCombination {
  StructureCombination combination;
  double porosity = 0;
};
std::optional<MarkedCombination> CombinationMark(const SampleTexts& texts);

// Kmax against A over the 51 rows of the Kmax table.
std::array<ChartPoint, kKmaxRows> KmaxCurve();

// The class boundaries in mm, fine to coarse: between position k and k+1.
inline constexpr std::array<double, kSizeClasses - 1> kClassBoundariesMm = {0.001, 0.003, 0.01, 0.05,
                                                                            0.10,  0.25,  0.5,  1.0};

struct GradingClass {
  double finerBoundMm = 0;    // 0 for "<0.001mm"
  double coarserBoundMm = 0;  // infinity for ">1.0mm"
  float percent = 0;
  ClassCount count = ClassCount::Whole;
  double countedPercent = 0;  // what the composition sum counts of it
};

struct Grading {
  // Cumulative percent finer than each boundary, fine to coarse.
  std::array<ChartPoint, kSizeClasses - 1> finer{};
  double total = 0;                                  // all nine classes
  bool addsUp = false;                               // as the window's composition hint judges it
  std::array<GradingClass, kSizeClasses> classes{};  // position order
};

// percents in position order, fine to coarse, in single precision as the
// composition sum reads them; the classes counted follow its rule.
Grading GradingOf(const std::array<float, kSizeClasses>& percents, float lambdaIj);

// The grading chart's percentage axis, from 0 to top with tickCount ticks.
struct PercentAxis {
  double top = 100;
  int tickCount = 11;
  bool operator==(const PercentAxis&) const = default;
};

// 0 to 100 in steps of 10 for a composition that adds up, however its
// decimals round; else up to the next ten at or above the total, in steps
// of 10 while that needs at most kMostPercentTicks ticks.
inline constexpr int kMostPercentTicks = 21;
PercentAxis GradingAxis(const Grading& grading);

// The total as the chart's key writes it, as a person writes it: for a
// composition that adds up the shortest text of at most one decimal
// ("100", "99.6"), else of at most four, so that the amount off shows
// ("100.6", "145", "99.9375").
std::string GradingTotalText(const Grading& grading);

// The nine percentage texts (coarse to fine) read as the composition sum
// reads them, in position order (fine to coarse).
std::array<float, kSizeClasses> PositionPercents(const std::array<std::string, kSizeClasses>& coarseToFine);

// --- The texture chart (质地三角图): its plane and its ticks ----------------
// The classes' shapes, from calc/texture, are in calc/texture_chart.h.

enum class TextureSystem { Usda, Isss, Kachinsky, China };
inline constexpr std::array<TextureSystem, 4> kTextureSystems = {TextureSystem::Usda, TextureSystem::Isss,
                                                                 TextureSystem::Kachinsky, TextureSystem::China};
// "美国制", "国际制", "卡庆斯基制", "中国制".
const char* TextureSystemName(TextureSystem system);

// The triangle's plane, of equal scale on both axes: the sand corner at
// (0, 0), the silt corner at (100, 0), the clay corner on top at
// (50, kTriangleHeight); fractions in %.
inline constexpr double kTriangleHeight = 86.602540378443865;  // 100 · sin 60°
ChartPoint TernaryPoint(double sand, double silt, double clay);

// Where a polygon's name goes: the point inside it farthest from its edges,
// so that a name in a narrow or bent class stays clear of its lines. A name
// is wider than it is high: widthPerHeight counts room across that much
// less than room up.
ChartPoint LabelPoint(std::span<const ChartPoint> polygon, double widthPerHeight = 1);

// One of the triangle's three axes, ticked every 10 %: at each tick the
// line of that fraction constant across the triangle, from the tick's edge
// to the other, and the way the tick points out of the triangle (a unit
// vector, along that line). Clay is read on the left edge, silt on the right
// and sand along the bottom, each increasing toward its corner.
struct TriangleTick {
  int percent = 0;
  ChartPoint onEdge;   // on the edge the axis is read on
  ChartPoint across;   // the same line's end on another edge
  ChartPoint outward;  // unit vector
};
inline constexpr int kTickStepPercent = 10;
std::vector<TriangleTick> TriangleTicks(int fraction);  // 0 sand, 1 silt, 2 clay

// A plane box, and the same box widened on one axis so that a unit takes as
// many pixels across as up in a plot of the given size: a triangle stays
// equilateral whatever the window's shape.
struct PlaneBox {
  double xMin = 0;
  double xMax = 0;
  double yMin = 0;
  double yMax = 0;
  bool operator==(const PlaneBox&) const = default;
};
PlaneBox EqualScaleBox(const PlaneBox& content, double widthPixels, double heightPixels);

}  // namespace calc
