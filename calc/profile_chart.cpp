// What a profile's report draws against depth.
#include "calc/profile_chart.h"

#include <algorithm>
#include <cmath>

namespace calc {

std::vector<std::vector<ChartPoint>> DepthSteps(std::span<const DepthValue> layers) {
  std::vector<std::vector<ChartPoint>> lines;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const DepthValue& layer = layers[i];
    if (i == 0 || layers[i - 1].bottom != layer.top) lines.emplace_back();
    lines.back().push_back({layer.value, layer.top});
    lines.back().push_back({layer.value, layer.bottom});
  }
  return lines;
}

std::optional<Decades> DecadesHolding(std::span<const double> values) {
  std::optional<double> least;
  std::optional<double> greatest;
  for (double value : values) {
    if (!(value > 0) || !std::isfinite(value)) continue;
    least = least ? std::min(*least, value) : value;
    greatest = greatest ? std::max(*greatest, value) : value;
  }
  if (!least) return std::nullopt;
  Decades decades{static_cast<int>(std::floor(std::log10(*least))),
                  static_cast<int>(std::ceil(std::log10(*greatest)))};
  if (decades.high == decades.low) ++decades.high;
  return decades;
}

}  // namespace calc
