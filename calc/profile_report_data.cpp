// What a profile's report draws, as data.
#include "calc/profile_report_data.h"

#include <algorithm>
#include <cmath>

#include "calc/sample_details.h"

namespace calc {
namespace {

struct ClassColour {
  std::string_view name;
  Rgb colour;
};

// Light colours, so that a layer's name stays readable on them, warm for
// the sandy classes, green for the silty, blue to violet for the clayey.
constexpr ClassColour kUsdaPalette[] = {
    {"砂土", {250, 231, 160}},         {"壤质砂土", {246, 210, 140}},   {"砂质壤土", {238, 190, 130}},
    {"壤土", {214, 200, 150}},         {"粉砂质壤土", {200, 225, 160}}, {"粉土", {175, 215, 175}},
    {"砂质黏壤土", {230, 170, 150}},   {"黏壤土", {195, 180, 200}},     {"粉砂质黏壤土", {170, 205, 215}},
    {"砂质黏土", {215, 160, 180}},     {"粉砂质黏土", {160, 185, 225}}, {"黏土", {180, 165, 225}},
};
constexpr Rgb kUnknownColour{205, 205, 205};

// The class's place in the palette; the unknown after every class.
std::size_t PaletteOrder(std::string_view textureClass) {
  const auto* found = std::find_if(std::begin(kUsdaPalette), std::end(kUsdaPalette),
                                   [&](const ClassColour& entry) { return entry.name == textureClass; });
  return static_cast<std::size_t>(found - std::begin(kUsdaPalette));
}

std::optional<double> ValueOf(const ProfileReportLayer& layer, DepthQuantity quantity) {
  switch (quantity) {
    case DepthQuantity::Porosity:
      return layer.layer.porosity;
    case DepthQuantity::PermeableShare:
      return layer.permeableShare;
    case DepthQuantity::Permeability:
      return layer.layer.permeability;
  }
  return std::nullopt;
}

}  // namespace

Rgb UsdaClassColour(std::string_view textureClass) {
  const std::size_t order = PaletteOrder(textureClass);
  return order < std::size(kUsdaPalette) ? kUsdaPalette[order].colour : kUnknownColour;
}

std::vector<std::string> LegendClasses(std::span<const ProfileReportLayer> layers) {
  std::vector<std::string> classes;
  for (const ProfileReportLayer& layer : layers) {
    if (layer.textureClass.empty()) continue;
    if (std::find(classes.begin(), classes.end(), layer.textureClass) == classes.end()) {
      classes.push_back(layer.textureClass);
    }
  }
  std::stable_sort(classes.begin(), classes.end(),
                   [](const std::string& a, const std::string& b) { return PaletteOrder(a) < PaletteOrder(b); });
  return classes;
}

Sketch SketchOf(std::span<const ProfileReportLayer> layers) {
  Sketch sketch;
  for (std::size_t place = 0; place < layers.size(); ++place) {
    const std::optional<double> top = ParseDepth(layers[place].layer.topDepth);
    const std::optional<double> bottom = ParseDepth(layers[place].layer.bottomDepth);
    if (top && bottom) sketch.layers.push_back({place, *top, *bottom, 0});
  }
  std::stable_sort(sketch.layers.begin(), sketch.layers.end(), [](const SketchLayer& a, const SketchLayer& b) {
    return a.top != b.top ? a.top < b.top : a.bottom < b.bottom;
  });
  std::vector<double> laneBottoms;  // how deep each lane is taken so far
  for (SketchLayer& layer : sketch.layers) {
    const auto free = std::find_if(laneBottoms.begin(), laneBottoms.end(),
                                   [&](double bottom) { return bottom <= layer.top; });
    layer.lane = static_cast<std::size_t>(free - laneBottoms.begin());
    if (free == laneBottoms.end()) {
      laneBottoms.push_back(layer.bottom);
    } else {
      *free = layer.bottom;
    }
  }
  sketch.lanes = laneBottoms.size();
  return sketch;
}

std::vector<DepthValue> DepthValuesOf(std::span<const ProfileReportLayer> layers, const Sketch& sketch,
                                      DepthQuantity quantity) {
  std::vector<DepthValue> values;
  for (const SketchLayer& placed : sketch.layers) {
    const std::optional<double> value = ValueOf(layers[placed.place], quantity);
    // A logarithmic axis holds no u of 0; LayersWithoutPermeability names them.
    if (!value || (quantity == DepthQuantity::Permeability && !(*value > 0))) continue;
    values.push_back({placed.top, placed.bottom, *value});
  }
  return values;
}

std::vector<std::string> LayersWithoutPermeability(std::span<const ProfileReportLayer> layers, const Sketch& sketch) {
  std::vector<std::string> names;
  for (const SketchLayer& placed : sketch.layers) {
    const std::optional<double>& u = layers[placed.place].layer.permeability;
    if (u && !(*u > 0)) names.push_back(LayerName(layers[placed.place].layer, placed.place));
  }
  return names;
}

std::optional<AxisRange> StepsHolding(std::span<const double> values, double step) {
  std::optional<AxisRange> range;
  for (double value : values) {
    if (!std::isfinite(value)) continue;
    const double low = std::floor(value / step) * step;
    const double high = std::ceil(value / step) * step;
    range = range ? AxisRange{std::min(range->low, low), std::max(range->high, high)} : AxisRange{low, high};
  }
  if (range && range->high == range->low) range->high += step;
  return range;
}

std::optional<AxisRange> DepthAxisOf(const Sketch& sketch) {
  std::vector<double> depths;
  for (const SketchLayer& layer : sketch.layers) {
    depths.push_back(layer.top);
    depths.push_back(layer.bottom);
  }
  return StepsHolding(depths, kDepthStep);
}

double TickStep(double span, int most) {
  const double power = std::pow(10.0, std::floor(std::log10(span / most)));
  for (double multiple : {1.0, 2.0, 5.0}) {
    if (span / (multiple * power) <= most) return multiple * power;
  }
  return 10 * power;
}

}  // namespace calc
