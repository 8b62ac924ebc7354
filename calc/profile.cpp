// A soil profile's figures from its layers, in depth order.
#include "calc/profile.h"

#include <algorithm>

#include "calc/sample_details.h"

namespace calc {
namespace {

struct PlacedLayer {
  std::size_t place;  // in the layers as given
  double top;
  double bottom;
};

std::string NamesJoined(std::span<const ProfileLayer> layers, const std::vector<std::size_t>& places) {
  std::string names;
  for (std::size_t place : places) {
    if (!names.empty()) names += "、";
    names += LayerName(layers[place], place);
  }
  return names;
}

// The places of the layers that fail `lacks`, or nothing.
template <typename Lacks>
std::vector<std::size_t> PlacesLacking(std::span<const ProfileLayer> layers, Lacks lacks) {
  std::vector<std::size_t> places;
  for (std::size_t place = 0; place < layers.size(); ++place) {
    if (lacks(layers[place])) places.push_back(place);
  }
  return places;
}

std::string RangeText(const std::string& from, const std::string& to) {
  SampleDetails depths;
  depths.topDepth = from;
  depths.bottomDepth = to;
  return DepthRangeText(depths);
}

// Notes for a pair of layers next to each other in depth order: each names
// the other and the depths between them or shared by them.
void NoteNeighbours(std::span<const ProfileLayer> layers, const PlacedLayer& upper, const PlacedLayer& lower,
                    std::vector<LayerNote>& notes) {
  const ProfileLayer& up = layers[upper.place];
  const ProfileLayer& down = layers[lower.place];
  const auto noteBoth = [&](const std::string& verb, const std::string& range, const std::string& tail) {
    notes.push_back({upper.place, "与 " + LayerName(down, lower.place) + verb + range + tail});
    notes.push_back({lower.place, "与 " + LayerName(up, upper.place) + verb + range + tail});
  };
  if (lower.top > upper.bottom) {
    noteBoth(" 之间有 ", RangeText(up.bottomDepth, down.topDepth), " 未采样");
  } else if (lower.top < upper.bottom) {
    const std::string& end = lower.bottom < upper.bottom ? down.bottomDepth : up.bottomDepth;
    noteBoth(" 重叠 ", RangeText(down.topDepth, end), "");
  }
}

}  // namespace

std::string LayerName(const ProfileLayer& layer, std::size_t place) {
  if (!layer.horizon.empty()) return layer.horizon;
  const std::string depths = RangeText(layer.topDepth, layer.bottomDepth);
  if (!depths.empty()) return depths;
  return "第 " + std::to_string(place + 1) + " 层";
}

ProfileFigures FiguresOfProfile(std::span<const ProfileLayer> layers) {
  ProfileFigures figures;
  figures.layers = layers.size();
  if (layers.empty()) {
    figures.why = "剖面没有层次";
    return figures;
  }

  const auto lacking = PlacesLacking(layers, [](const ProfileLayer& layer) {
    return !ParseDepth(layer.topDepth) || !ParseDepth(layer.bottomDepth);
  });
  if (!lacking.empty()) {
    figures.why = "缺少深度：" + NamesJoined(layers, lacking);
    return figures;
  }

  std::vector<PlacedLayer> placed;
  for (std::size_t place = 0; place < layers.size(); ++place) {
    placed.push_back({place, *ParseDepth(layers[place].topDepth), *ParseDepth(layers[place].bottomDepth)});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const PlacedLayer& a, const PlacedLayer& b) {
    return a.top != b.top ? a.top < b.top : a.bottom < b.bottom;
  });

  const auto deepest = std::max_element(placed.begin(), placed.end(), [](const PlacedLayer& a, const PlacedLayer& b) {
    return a.bottom < b.bottom;
  });
  for (const PlacedLayer& layer : placed) figures.depthOrder.push_back(layer.place);
  figures.depthRange = RangeText(layers[placed.front().place].topDepth, layers[deepest->place].bottomDepth);
  for (std::size_t i = 1; i < placed.size(); ++i) NoteNeighbours(layers, placed[i - 1], placed[i], figures.notes);

  const auto uncomputed = PlacesLacking(layers, [](const ProfileLayer& layer) {
    return !layer.porosity || !layer.permeability;
  });
  if (!uncomputed.empty()) {
    figures.why = "有未计算的层：" + NamesJoined(layers, uncomputed);
    return figures;
  }

  double thickness = 0;
  double porosityTimesThickness = 0;
  double thicknessOverPermeability = 0;
  const PlacedLayer* least = nullptr;
  for (const PlacedLayer& layer : placed) {
    const ProfileLayer& given = layers[layer.place];
    if (!least || *given.permeability < *layers[least->place].permeability) least = &layer;
    const double h = layer.bottom - layer.top;
    // A layer of no thickness has no weight; taken in, its h / u could be 0 / 0.
    if (h == 0) continue;
    thickness += h;
    porosityTimesThickness += h * *given.porosity;
    thicknessOverPermeability += h / *given.permeability;
  }
  figures.leastPermeable = LayerName(layers[least->place], least->place);
  if (thickness == 0) {
    figures.why = "各层厚度均为零";
    return figures;
  }
  figures.porosity = porosityTimesThickness / thickness;
  // A layer with u = 0 makes h / u infinite and the series' u exactly 0.
  figures.permeability = thickness / thicknessOverPermeability;
  return figures;
}

}  // namespace calc
