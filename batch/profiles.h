// The soil profiles of a batch: the samples that name the same 剖面 are its
// layers, taken together for the profile's figures while each keeps its
// own row of the results.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/sample_reading.h"
#include "calc/chain.h"
#include "calc/profile.h"

namespace batch {

struct ProfileRow {
  std::string name;
  calc::ProfileFigures figures;
  std::vector<calc::ProfileLayer> layers;  // in the order of the samples
  std::vector<std::size_t> samples;        // each layer's, by its place among the samples
};

class BatchProfiles {
 public:
  // The layers of each profile and their gaps and overlaps, from the
  // samples' 剖面, 层次 and depths; none without a 剖面 column.
  explicit BatchProfiles(const SampleTable& samples);

  bool Any() const { return !profiles_.empty(); }
  // What the sample's 提示 says of its layer's neighbours; empty when
  // nothing.
  const std::string& NotesOf(std::size_t sample) const;
  // The layer's K% and u as its sample was computed; a sample refused
  // leaves its layer without results.
  void Take(std::size_t sample, const calc::ChainNumbers& computed);
  // Each profile's figures, in the order the samples first name them.
  std::vector<ProfileRow> Rows() const;

 private:
  struct Profile {
    std::string name;
    std::vector<calc::ProfileLayer> layers;  // in the order of the samples
    std::vector<std::size_t> samples;        // each layer's
  };
  std::vector<Profile> profiles_;
  // Per sample: its profile and its place among that profile's layers.
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> places_;
  std::vector<std::string> notes_;  // per sample
};

}  // namespace batch
