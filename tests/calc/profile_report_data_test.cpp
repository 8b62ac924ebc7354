// What a profile's report draws, as data.
#include "calc/profile_report_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calc/texture.h"

namespace {

using calc::ProfileReportLayer;

ProfileReportLayer Layer(const std::string& horizon, const std::string& top, const std::string& bottom,
                         std::optional<double> porosity = std::nullopt,
                         std::optional<double> permeability = std::nullopt, const std::string& textureClass = "") {
  ProfileReportLayer layer;
  layer.layer = {horizon, top, bottom, porosity, permeability};
  layer.permeableShare = porosity ? std::optional<double>(*porosity / 2) : std::nullopt;
  layer.textureClass = textureClass;
  return layer;
}

TEST(UsdaClassColour, EveryClassOfTheScaleHasAColourOfItsOwn) {
  const calc::Rgb unknown = calc::UsdaClassColour("未定");
  std::set<std::string> classes;
  for (const calc::ClassRegion& region : calc::UsdaScale().regions) classes.insert(region.name);
  std::set<std::tuple<int, int, int>> colours;
  for (const std::string& name : classes) {
    SCOPED_TRACE(name);
    const calc::Rgb colour = calc::UsdaClassColour(name);
    EXPECT_NE(colour, unknown) << "a class of the scale is missing from the palette";
    colours.insert({colour.red, colour.green, colour.blue});
  }
  EXPECT_EQ(colours.size(), classes.size()) << "two classes share a colour";
  EXPECT_EQ(calc::UsdaClassColour(""), unknown);
  EXPECT_EQ(calc::UsdaClassColour("壤土 "), unknown) << "only a class's own name";
}

TEST(LegendClasses, EachClassOnceSandToClayTheUnknownLast) {
  struct Row {
    const char* meaning;
    std::vector<ProfileReportLayer> layers;
    std::vector<std::string> legend;
  };
  const Row rows[] = {
      {"no layers", {}, {}},
      {"a class the layers share is listed once",
       {Layer("A", "0", "10", 50, 1, "壤土"), Layer("B", "10", "20", 50, 1, "壤土")},
       {"壤土"}},
      {"sand before clay whatever the depth",
       {Layer("A", "0", "10", 50, 1, "黏土"), Layer("B", "10", "20", 50, 1, "未定"),
        Layer("C", "20", "30", 50, 1, "砂土")},
       {"砂土", "黏土", "未定"}},
      {"a layer not computed has no class to show",
       {Layer("A", "0", "10"), Layer("B", "10", "20", 50, 1, "粉土")},
       {"粉土"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(calc::LegendClasses(row.layers), row.legend);
  }
}

TEST(SketchOf, LayersInDepthOrderOverlapsSideBySide) {
  struct Placed {
    std::size_t place;
    std::size_t lane;
    bool operator==(const Placed&) const = default;
  };
  struct Row {
    const char* meaning;
    std::vector<ProfileReportLayer> layers;
    std::vector<Placed> placed;
    std::size_t lanes;
  };
  const Row rows[] = {
      {"layers given out of order", {Layer("B", "10", "30"), Layer("A", "0", "10")}, {{1, 0}, {0, 0}}, 1},
      {"a gap keeps one lane", {Layer("A", "0", "10"), Layer("C", "35", "60")}, {{0, 0}, {1, 0}}, 1},
      {"an overlap takes a second lane", {Layer("A", "0", "20"), Layer("B", "15", "30")}, {{0, 0}, {1, 1}}, 2},
      {"after an overlap the first lane is free again",
       {Layer("A", "0", "20"), Layer("B", "15", "30"), Layer("C", "30", "40")},
       {{0, 0}, {1, 1}, {2, 0}},
       2},
      {"a layer lacking a depth is left out", {Layer("A", "0", "10"), Layer("B", "", "20")}, {{0, 0}}, 1},
      {"no depths at all", {Layer("A", "", "")}, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    const calc::Sketch sketch = calc::SketchOf(row.layers);
    std::vector<Placed> placed;
    for (const calc::SketchLayer& layer : sketch.layers) placed.push_back({layer.place, layer.lane});
    EXPECT_EQ(placed, row.placed);
    EXPECT_EQ(sketch.lanes, row.lanes);
  }
}

TEST(DepthValuesOf, TheLayersThatHaveTheValueAndNoZeroOnTheLogAxis) {
  const std::vector<ProfileReportLayer> layers = {Layer("B", "10", "30", 48, 0), Layer("A", "0", "10", 52, 7),
                                                  Layer("C", "30", "60"), Layer("D", "60", "80", 40, 2)};
  const calc::Sketch sketch = calc::SketchOf(layers);
  const auto tops = [](const std::vector<calc::DepthValue>& values) {
    std::vector<double> found;
    for (const calc::DepthValue& value : values) found.push_back(value.top);
    return found;
  };
  const std::vector<calc::DepthValue> porosity = calc::DepthValuesOf(layers, sketch, calc::DepthQuantity::Porosity);
  EXPECT_EQ(tops(porosity), (std::vector<double>{0, 10, 60})) << "the layer not computed is left off";
  ASSERT_EQ(porosity.size(), 3u);
  EXPECT_EQ(porosity[1].value, 48);
  EXPECT_EQ(porosity[1].bottom, 30);
  EXPECT_EQ(calc::DepthValuesOf(layers, sketch, calc::DepthQuantity::PermeableShare)[1].value, 24);
  EXPECT_EQ(tops(calc::DepthValuesOf(layers, sketch, calc::DepthQuantity::Permeability)),
            (std::vector<double>{0, 60}))
      << "u = 0 has no place on a logarithmic axis";
  EXPECT_EQ(calc::LayersWithoutPermeability(layers, sketch), (std::vector<std::string>{"B"}));
}

TEST(StepsHolding, WholeStepsAroundTheFiniteValues) {
  struct Row {
    const char* meaning;
    std::vector<double> values;
    std::optional<calc::AxisRange> range;
  };
  const Row rows[] = {
      {"no values", {}, std::nullopt},
      {"no finite value", {std::numeric_limits<double>::quiet_NaN()}, std::nullopt},
      {"values inside steps", {43.2, 57.9}, calc::AxisRange{40, 60}},
      {"values on steps stay on them", {0, 60}, calc::AxisRange{0, 60}},
      {"one value on a step gets one step", {50}, calc::AxisRange{50, 60}},
      {"a value not finite is passed over", {std::numeric_limits<double>::infinity(), 12}, calc::AxisRange{10, 20}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_EQ(calc::StepsHolding(row.values, 10), row.range);
  }
  EXPECT_EQ(calc::DepthAxisOf(calc::SketchOf(std::vector<ProfileReportLayer>{Layer("A", "5", "10"),
                                                                             Layer("B", "35", "62")})),
            (calc::AxisRange{0, 70}));
}

TEST(TickStep, TheLeastRoundStepThatKeepsTheLabelsFew) {
  struct Row {
    const char* meaning;
    double span;
    int most;
    double step;
  };
  const Row rows[] = {
      {"a shallow profile labelled every 10 cm", 60, 10, 10},
      {"exactly as many labels as allowed", 100, 10, 10},
      {"one too many for 10 takes 20", 110, 10, 20},
      {"a deep profile by 50", 400, 10, 50},
      {"a thin one by less than a centimetre", 3, 10, 0.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    EXPECT_DOUBLE_EQ(calc::TickStep(row.span, row.most), row.step);
  }
}

}  // namespace
