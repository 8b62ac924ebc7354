// What the theoretical-curve charts plot.
#include "calc/chart_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/field_text.h"

namespace calc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips a run of digits; returns how many there were.
std::size_t SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at - start;
}

// Sign, digits with at most one ".", at least one digit, optional exponent:
// the decimal numbers a field shows. Returns the length, 0 when none.
std::size_t DecimalNumberLength(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = SkipDigits(text, at);
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += SkipDigits(text, at);
  }
  if (digits == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (SkipDigits(text, exponent) > 0) at = exponent;
  }
  return at;
}

std::optional<int> GridPercent(std::string_view text) {
  const std::optional<double> value = ChartValue(text);
  if (!value || *value < 0 || *value > 100 || *value != std::floor(*value)) return std::nullopt;
  return static_cast<int>(*value);
}

constexpr double kWholePercent = 100;

double DistanceToSegment(const ChartPoint& p, const ChartPoint& a, const ChartPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool Inside(std::span<const ChartPoint> polygon, const ChartPoint& p) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const ChartPoint& a = polygon[i];
    const ChartPoint& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

double DistanceToEdges(std::span<const ChartPoint> polygon, const ChartPoint& p) {
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    nearest = std::min(nearest, DistanceToSegment(p, polygon[j], polygon[i]));
  }
  return nearest;
}

}  // namespace

std::optional<double> ChartValue(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::string_view number = text.substr(begin, end - begin);
  if (!number.empty() && number.back() == '%') number.remove_suffix(1);
  if (number.empty() || DecimalNumberLength(number) != number.size()) return std::nullopt;
  const double value = base::ParseNumber(number);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::array<PorosityCurve, kGridRows> PorosityCurves() {
  const PorosityGrid grid(0);  // the porosities do not depend on K
  std::array<PorosityCurve, kGridRows> curves{};
  for (int i = 1; i <= kGridRows; ++i) {
    PorosityCurve& curve = curves[static_cast<std::size_t>(i - 1)];
    curve.epsilon = grid.At(i, 1).epsilon;
    curve.delta = grid.At(i, 1).delta;
    for (int j = 1; j <= kGridColumns; ++j) {
      const GridCell& cell = grid.At(i, j);
      curve.points[static_cast<std::size_t>(j - 1)] = {static_cast<double>(cell.beta), cell.porosity};
    }
  }
  return curves;
}

std::optional<MarkedCombination> CombinationMark(const SampleTexts& texts) {
  const auto epsilon = GridPercent(texts.epsilon);
  const auto delta = GridPercent(texts.delta);
  const auto beta = GridPercent(texts.beta);
  const auto gamma = GridPercent(texts.gamma);
  if (!epsilon || !delta || !beta || !gamma) return std::nullopt;
  return MarkedCombination{{*epsilon, *delta, *beta, *gamma},
                           TheoreticalPorosity(*epsilon, *delta, *beta, *gamma)};
}

std::array<ChartPoint, kKmaxRows> KmaxCurve() {
  std::array<ChartPoint, kKmaxRows> points{};
  for (std::size_t r = 0; r < KmaxTable.size(); ++r) {
    points[r] = {KmaxTable[r].coefficientA, KmaxTable[r].kmax};
  }
  return points;
}

Grading GradingOf(const std::array<float, kSizeClasses>& percents, float lambdaIj) {
  const PermeableClasses split = SplitPermeableClasses(percents, lambdaIj);
  Grading grading;
  double finer = 0;
  for (std::size_t k = 0; k < kSizeClasses; ++k) {
    finer += static_cast<double>(percents[k]);
    GradingClass& c = grading.classes[k];
    c.finerBoundMm = k == 0 ? 0.0 : kClassBoundariesMm[k - 1];
    c.coarserBoundMm = k + 1 < kSizeClasses ? kClassBoundariesMm[k] : std::numeric_limits<double>::infinity();
    c.percent = percents[k];
    c.count = split.counts[k];
    switch (c.count) {
      case ClassCount::Whole:
        c.countedPercent = static_cast<double>(percents[k]);
        break;
      case ClassCount::Partial:
        c.countedPercent = split.remaining;
        break;
      case ClassCount::Excluded:
      case ClassCount::NotCounted:
        c.countedPercent = 0;
        break;
    }
    if (k + 1 < kSizeClasses) grading.finer[k] = {kClassBoundariesMm[k], finer};
  }
  const CompositionTotal total = TotalOfComposition(percents);
  grading.total = total.total;
  grading.addsUp = total.addsUp;
  return grading;
}

PercentAxis GradingAxis(const Grading& grading) {
  constexpr double kStep = 10;
  if (grading.addsUp) return {100, 11};
  const double top = std::max(100.0, std::ceil(grading.total / kStep) * kStep);
  const double steps = top / kStep;
  return {top, steps < kMostPercentTicks ? static_cast<int>(steps) + 1 : 11};
}

std::string GradingTotalText(const Grading& grading) {
  std::string text = base::FormatFixed(grading.total, grading.addsUp ? 1 : 4);
  if (text.find('.') == std::string::npos) return text;  // "inf", "nan"
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::array<float, kSizeClasses> PositionPercents(const std::array<std::string, kSizeClasses>& coarseToFine) {
  std::array<float, kSizeClasses> percents{};
  for (std::size_t index = 0; index < kSizeClasses; ++index) {
    percents[kSizeClasses - 1 - index] =
        static_cast<float>(base::ParseNumber(base::CutToBytes(coarseToFine[index], kFieldBytes)));
  }
  return percents;
}

const char* TextureSystemName(TextureSystem system) {
  switch (system) {
    case TextureSystem::Usda:
      return "美国制";
    case TextureSystem::Isss:
      return "国际制";
    case TextureSystem::Kachinsky:
      return "卡庆斯基制";
    case TextureSystem::China:
      return "中国制";
  }
  return "美国制";
}

ChartPoint TernaryPoint([[maybe_unused]] double sand, double silt, double clay) {
  // Sand only says how far from its corner, the origin: the other two place it.
  return {silt + clay / 2, clay * kTriangleHeight / kWholePercent};
}

ChartPoint LabelPoint(std::span<const ChartPoint> polygon, double widthPerHeight) {
  if (polygon.empty()) return {};
  if (!(widthPerHeight > 0)) widthPerHeight = 1;
  // Squeezed across, a name's box becomes a square: the farthest point from
  // the squeezed edges is where the largest such box fits.
  std::vector<ChartPoint> squeezed;
  for (const ChartPoint& p : polygon) squeezed.push_back({p.x / widthPerHeight, p.y});
  // A fine grid over the polygon's box, each point inside it scored by its
  // distance to the nearest edge; ties keep the first.
  constexpr int kSteps = 120;
  auto [left, right] = std::minmax_element(polygon.begin(), polygon.end(),
                                           [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
  auto [bottom, top] = std::minmax_element(polygon.begin(), polygon.end(),
                                           [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
  ChartPoint best = polygon.front();
  double bestDistance = -1;
  for (int i = 1; i < kSteps; ++i) {
    for (int j = 1; j < kSteps; ++j) {
      const ChartPoint p{left->x + (right->x - left->x) * i / kSteps, bottom->y + (top->y - bottom->y) * j / kSteps};
      if (!Inside(polygon, p)) continue;
      const double distance = DistanceToEdges(squeezed, {p.x / widthPerHeight, p.y});
      if (distance > bestDistance) {
        bestDistance = distance;
        best = p;
      }
    }
  }
  return best;
}

std::vector<TriangleTick> TriangleTicks(int fraction) {
  std::vector<TriangleTick> ticks;
  const double half = 0.5;
  const double rise = kTriangleHeight / kWholePercent;  // sin 60°
  for (int percent = 0; percent <= 100; percent += kTickStepPercent) {
    const double v = percent;
    const double rest = kWholePercent - v;
    TriangleTick tick{percent, {}, {}, {}};
    switch (fraction) {
      case 0:  // sand, along the bottom: its lines run parallel to the right edge
        tick.onEdge = TernaryPoint(v, rest, 0);
        tick.across = TernaryPoint(v, 0, rest);
        tick.outward = {half, -rise};
        break;
      case 1:  // silt, on the right edge: its lines run parallel to the left edge
        tick.onEdge = TernaryPoint(0, v, rest);
        tick.across = TernaryPoint(rest, v, 0);
        tick.outward = {half, rise};
        break;
      default:  // clay, on the left edge: its lines run level
        tick.onEdge = TernaryPoint(rest, 0, v);
        tick.across = TernaryPoint(0, rest, v);
        tick.outward = {-1, 0};
        break;
    }
    ticks.push_back(tick);
  }
  return ticks;
}

PlaneBox EqualScaleBox(const PlaneBox& content, double widthPixels, double heightPixels) {
  if (!(widthPixels > 0) || !(heightPixels > 0)) return content;
  const double width = content.xMax - content.xMin;
  const double height = content.yMax - content.yMin;
  PlaneBox box = content;
  if (width / widthPixels > height / heightPixels) {
    const double grow = (width / widthPixels * heightPixels - height) / 2;
    box.yMin -= grow;
    box.yMax += grow;
  } else {
    const double grow = (height / heightPixels * widthPixels - width) / 2;
    box.xMin -= grow;
    box.xMax += grow;
  }
  return box;
}

}  // namespace calc
