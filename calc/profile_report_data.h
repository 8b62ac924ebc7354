// What a profile's report draws, as data: each layer's results beside its
// depths, the colour of its texture class (美国制), the lanes its sketch
// keeps overlapping layers apart in, and the ranges of the report's axes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/profile.h"
#include "calc/profile_chart.h"

namespace calc {

// One layer as its profile's report shows it: its depths and K% and u as
// the profile's figures take them, λij, the results' texts as the results
// show them and its class by 美国制. Every result is empty when its sample
// was not computed.
struct ProfileReportLayer {
  ProfileLayer layer;
  std::optional<double> permeableShare;  // λij (%)
  std::string porosityText;
  std::string permeableShareText;
  std::string permeabilityText;
  std::string textureClass;  // 美国制, "未定" when it cannot be read
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The colour of a class of 美国制 in the sketch; a class the table does not
// hold ("未定", or none) is grey.
Rgb UsdaClassColour(std::string_view textureClass);

// The classes the layers have, each once, in the palette's order (sand to
// clay, the unknown last): the sketch's legend.
std::vector<std::string> LegendClasses(std::span<const ProfileReportLayer> layers);

// The layers with both depths, as the sketch places them: in depth order
// (by top, then bottom; equal layers in the order given), each in the
// first lane free at its top, so that overlapping layers stand side by
// side and never over each other.
struct SketchLayer {
  std::size_t place = 0;  // in the layers as given
  double top = 0;         // cm
  double bottom = 0;
  std::size_t lane = 0;
};
struct Sketch {
  std::vector<SketchLayer> layers;
  std::size_t lanes = 0;
};
Sketch SketchOf(std::span<const ProfileReportLayer> layers);

// One result of each layer of the sketch that has it, in the sketch's
// order, for DepthSteps.
enum class DepthQuantity { Porosity, PermeableShare, Permeability };
std::vector<DepthValue> DepthValuesOf(std::span<const ProfileReportLayer> layers, const Sketch& sketch,
                                      DepthQuantity quantity);

// The names of the layers whose u is 0, which a logarithmic axis cannot
// hold, in the sketch's order.
std::vector<std::string> LayersWithoutPermeability(std::span<const ProfileReportLayer> layers, const Sketch& sketch);

// The multiples of `step` an axis needs to hold every finite value, at
// least one step; none when no value is finite.
struct AxisRange {
  double low = 0;
  double high = 0;
  bool operator==(const AxisRange&) const = default;
};
std::optional<AxisRange> StepsHolding(std::span<const double> values, double step);

// The depth axis of the sketch and the charts alike: from the shallowest
// top to the deepest bottom in whole tens of cm.
inline constexpr double kDepthStep = 10;
std::optional<AxisRange> DepthAxisOf(const Sketch& sketch);

// The step between the labelled ticks of a scale over `span`: the least of
// 1, 2 and 5 times a power of ten that labels it at most `most` times
// (`span` and `most` positive).
double TickStep(double span, int most);

}  // namespace calc
