// What a profile's report draws against depth: each layer's value as a
// step line, depth growing downwards, and the decades of a logarithmic axis.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "calc/chart_data.h"

namespace calc {

struct DepthValue {
  double top = 0;     // cm
  double bottom = 0;  // cm
  double value = 0;
};

// The layers, in depth order, as lines of points (x the value, y the
// depth): each layer a vertical stretch at its value from its top to its
// bottom, joined to the next layer by a horizontal step where the two
// touch; a new line where they do not (a gap or an overlap is not drawn
// as if the layers met).
std::vector<std::vector<ChartPoint>> DepthSteps(std::span<const DepthValue> layers);

// The whole decades a logarithmic axis needs to hold every positive value
// (10^low to 10^high, at least one decade); none when no value is positive.
struct Decades {
  int low = 0;
  int high = 0;
  bool operator==(const Decades&) const = default;
};
std::optional<Decades> DecadesHolding(std::span<const double> values);

}  // namespace calc
