// A soil profile's figures from its layers.
#include "calc/profile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using calc::ProfileLayer;

ProfileLayer Layer(std::string horizon, std::string top, std::string bottom, double porosity, double u) {
  return {std::move(horizon), std::move(top), std::move(bottom), porosity, u};
}

std::vector<std::string> NotesOf(const calc::ProfileFigures& figures, std::size_t layer) {
  std::vector<std::string> texts;
  for (const calc::LayerNote& note : figures.notes) {
    if (note.layer == layer) texts.push_back(note.text);
  }
  return texts;
}

// Hand-worked: thickness 10, 20, 30; Σ h·K = 500 + 900 + 1200 = 2600 over 60;
// Σ h / u = 5 + 40 + 30 = 75, so the series' u is 60 / 75.
TEST(FiguresOfProfile, WeighsEachLayerByItsThicknessInWhateverOrderTheyAreGiven) {
  const ProfileLayer a = Layer("A", "0", "10", 50, 2);
  const ProfileLayer b = Layer("Bw", "10", "30", 45, 0.5);
  const ProfileLayer c = Layer("C", "30", "60", 40, 1);
  const std::vector<std::vector<ProfileLayer>> orders = {{a, b, c}, {c, a, b}, {b, c, a}};
  for (const auto& layers : orders) {
    SCOPED_TRACE(layers.front().horizon + " given first");
    const calc::ProfileFigures figures = calc::FiguresOfProfile(layers);
    EXPECT_EQ(figures.layers, 3u);
    EXPECT_EQ(figures.depthRange, "0–60 cm");
    ASSERT_EQ(figures.depthOrder.size(), 3u);
    EXPECT_EQ(layers[figures.depthOrder[0]].horizon, "A");
    EXPECT_EQ(layers[figures.depthOrder[2]].horizon, "C");
    ASSERT_TRUE(figures.porosity && figures.permeability) << figures.why;
    EXPECT_DOUBLE_EQ(*figures.porosity, 2600.0 / 60);
    EXPECT_DOUBLE_EQ(*figures.permeability, 0.8);
    EXPECT_EQ(figures.leastPermeable, "Bw");
    EXPECT_TRUE(figures.notes.empty());
  }
}

TEST(FiguresOfProfile, NamesGapsAndOverlapsInBothLayersNotes) {
  struct Row {
    const char* meaning;
    std::vector<ProfileLayer> layers;
    std::vector<std::string> firstNotes;
    std::vector<std::string> secondNotes;
    const char* depthRange;
  };
  const Row rows[] = {
      {"layers that touch", {Layer("A", "0", "10", 50, 1), Layer("B", "10", "20", 50, 1)}, {}, {}, "0–20 cm"},
      {"a gap between them",
       {Layer("A", "0", "10", 50, 1), Layer("B", "15", "30", 50, 1)},
       {"与 B 之间有 10–15 cm 未采样"},
       {"与 A 之间有 10–15 cm 未采样"},
       "0–30 cm"},
      {"an overlap",
       {Layer("A", "0", "20", 50, 1), Layer("B", "15", "30", 50, 1)},
       {"与 B 重叠 15–20 cm"},
       {"与 A 重叠 15–20 cm"},
       "0–30 cm"},
      {"a layer inside another",
       {Layer("A", "0", "30", 50, 1), Layer("B", "10", "20", 50, 1)},
       {"与 B 重叠 10–20 cm"},
       {"与 A 重叠 10–20 cm"},
       "0–30 cm"},
      {"given deepest first, named by depths",
       {Layer("", "20.5", "40", 50, 1), Layer("", "0", "20", 50, 1)},
       {"与 0–20 cm 之间有 20–20.5 cm 未采样"},
       {"与 20.5–40 cm 之间有 20–20.5 cm 未采样"},
       "0–40 cm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    const calc::ProfileFigures figures = calc::FiguresOfProfile(row.layers);
    EXPECT_EQ(NotesOf(figures, 0), row.firstNotes);
    EXPECT_EQ(NotesOf(figures, 1), row.secondNotes);
    EXPECT_EQ(figures.depthRange, row.depthRange);
    EXPECT_TRUE(figures.porosity) << "a gap or overlap never stops the figures";
  }
}

TEST(FiguresOfProfile, SaysWhyItHasNoFigures) {
  struct Row {
    const char* meaning;
    std::vector<ProfileLayer> layers;
    const char* why;
  };
  ProfileLayer uncomputed = Layer("Bw", "10", "20", 0, 0);
  uncomputed.porosity.reset();
  uncomputed.permeability.reset();
  const Row rows[] = {
      {"a layer without its bottom", {Layer("A", "0", "10", 50, 1), Layer("Bw", "10", "", 45, 1)}, "缺少深度：Bw"},
      {"layers without depths or horizons",
       {Layer("", "", "", 50, 1), Layer("", "", "", 45, 1)},
       "缺少深度：第 1 层、第 2 层"},
      {"a layer not computed", {Layer("A", "0", "10", 50, 1), uncomputed}, "有未计算的层：Bw"},
      {"every layer of no thickness", {Layer("A", "10", "10", 50, 1)}, "各层厚度均为零"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    const calc::ProfileFigures figures = calc::FiguresOfProfile(row.layers);
    EXPECT_EQ(figures.why, row.why);
    EXPECT_FALSE(figures.porosity);
    EXPECT_FALSE(figures.permeability);
  }
}

TEST(FiguresOfProfile, AnImpermeableLayerStopsTheSeries) {
  const std::vector<ProfileLayer> layers = {Layer("A", "0", "10", 50, 2), Layer("Bt", "10", "20", 30, 0),
                                            Layer("C", "20", "20", 40, 0)};
  const calc::ProfileFigures figures = calc::FiguresOfProfile(layers);
  ASSERT_TRUE(figures.permeability) << figures.why;
  EXPECT_EQ(*figures.permeability, 0);
  EXPECT_DOUBLE_EQ(*figures.porosity, 40) << "the layer of no thickness has no weight";
  EXPECT_EQ(figures.leastPermeable, "Bt") << "the shallowest of equally impermeable layers";
}

}  // namespace
