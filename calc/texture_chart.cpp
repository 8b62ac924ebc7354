// The texture classes as the 质地三角图 draws them.
#include "calc/texture_chart.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace calc {
namespace {

// The texture charts' fractions as a scale's limits weigh them.
constexpr Fractions kFirst = {1, 0, 0};
constexpr Fractions kSecond = {0, 1, 0};
constexpr Fractions kThird = {0, 0, 1};
constexpr double kWholePercent = 100;

bool Limits(const Limit& limit) { return limit.weights != Fractions{}; }

bool LimitsOnly(const ClassRegion& region, const Fractions& weights) {
  return std::all_of(region.limits.begin(), region.limits.end(),
                     [&](const Limit& limit) { return !Limits(limit) || limit.weights == weights; });
}

// What a region's limits on one fraction leave of 0 to 100 %.
ScaleBand RangeOf(const ClassRegion& region, const Fractions& weights) {
  ScaleBand band{region.name, 0, kWholePercent};
  for (const Limit& limit : region.limits) {
    if (limit.weights != weights) continue;
    band.from = std::max(band.from, limit.lower);
    band.to = std::min(band.to, limit.upper);
  }
  return band;
}

double Cross(const ChartPoint& o, const ChartPoint& a, const ChartPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The part of a polygon where x + y ≤ limit.
std::vector<ChartPoint> ClipBelowSum(const std::vector<ChartPoint>& polygon, double limit) {
  std::vector<ChartPoint> kept;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const ChartPoint& a = polygon[i];
    const ChartPoint& b = polygon[(i + 1) % polygon.size()];
    const double overA = a.x + a.y - limit;
    const double overB = b.x + b.y - limit;
    if (overA <= 0) kept.push_back(a);
    if ((overA < 0 && overB > 0) || (overA > 0 && overB < 0)) {
      const double t = overA / (overA - overB);
      kept.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
  }
  return kept;
}

double Area(std::span<const ChartPoint> polygon) {
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    twice += Cross({0, 0}, polygon[i], polygon[(i + 1) % polygon.size()]);
  }
  return twice / 2;
}

}  // namespace

std::vector<ChartPoint> PlanePolygon(const ClassPolygon& polygon) {
  std::vector<ChartPoint> points;
  for (const TrianglePoint& v : polygon.vertices) points.push_back(TernaryPoint(v.sand, v.silt, v.clay));
  return points;
}

std::vector<ScaleBand> KachinskyBands(const TextureScale& scale) {
  std::vector<ScaleBand> bands;
  for (const ClassRegion& region : scale.regions) bands.push_back(RangeOf(region, kFirst));
  std::sort(bands.begin(), bands.end(), [](const ScaleBand& a, const ScaleBand& b) { return a.from < b.from; });
  return bands;
}

ChinaChart ChinaChartOf(const TextureScale& scale) {
  ChinaChart chart;
  chart.planeBand = {"", kWholePercent, 0};
  for (const ClassRegion& region : scale.regions) {
    const ScaleBand clay = RangeOf(region, kThird);
    if (LimitsOnly(region, kThird)) {
      chart.clayBands.push_back(clay);
      continue;
    }
    chart.planeBand.from = std::min(chart.planeBand.from, clay.from);
    chart.planeBand.to = std::max(chart.planeBand.to, clay.to);
    const ScaleBand sand = RangeOf(region, kFirst);
    const ScaleBand silt = RangeOf(region, kSecond);
    std::vector<ChartPoint> box = {
        {sand.from, silt.from}, {sand.to, silt.from}, {sand.to, silt.to}, {sand.from, silt.to}};
    std::vector<ChartPoint> kept = ClipBelowSum(box, kWholePercent);
    if (kept.size() < 3 || !(Area(kept) > 0)) continue;  // no room in the plane
    chart.plane.push_back({region.name, std::move(kept)});
  }
  std::sort(chart.clayBands.begin(), chart.clayBands.end(),
            [](const ScaleBand& a, const ScaleBand& b) { return a.from < b.from; });
  return chart;
}

}  // namespace calc
