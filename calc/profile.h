// A soil profile: the layers sampled at one place, taken together in depth
// order for the figures a profile is described by. Pure functions on the
// layers' depths as typed and their computed K% and u.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

struct ProfileLayer {
  std::string horizon;      // as given; may be empty
  std::string topDepth;     // cm, as typed (already checked); may be empty
  std::string bottomDepth;  // cm
  // The layer's results; empty when its sample was not computed.
  std::optional<double> porosity;      // K (%)
  std::optional<double> permeability;  // u (mm·min⁻¹)
};

// What a layer is called in a profile's figures and notes: its horizon, or
// else its depths ("10–20 cm"), or else its place in the profile as given
// ("第 3 层").
std::string LayerName(const ProfileLayer& layer, std::size_t place);

// A note for a layer's 提示: a gap or an overlap with its neighbour.
struct LayerNote {
  std::size_t layer = 0;  // its place in the layers as given
  std::string text;
};

struct ProfileFigures {
  std::size_t layers = 0;
  std::string depthRange;  // "0–60 cm", from the shallowest top to the deepest bottom
  // The layers' places in depth order; empty when a layer lacks a depth.
  std::vector<std::size_t> depthOrder;
  // K% averaged with each layer weighted by its own thickness; the
  // vertical permeability of the layers in series (their thickness over
  // the sum of thickness / u, a harmonic mean); the least permeable layer
  // by its name (the shallowest of equals). Empty, with `why` saying so,
  // when a layer lacks a depth or results or every layer is of no thickness.
  std::optional<double> porosity;
  std::optional<double> permeability;
  std::string leastPermeable;
  std::string why;
  // Gaps and overlaps between layers next to each other in depth order,
  // named in the notes of both, the upper layer's first; a profile is never
  // refused for them.
  std::vector<LayerNote> notes;
};

// The layers in the order the samples give them; the figures take them in
// depth order (by top, then bottom; equal layers in the order given), and
// sum them in that order.
ProfileFigures FiguresOfProfile(std::span<const ProfileLayer> layers);

}  // namespace calc
