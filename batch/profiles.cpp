// The soil profiles of a batch.
#include "batch/profiles.h"

#include <map>

#include "base/text.h"

namespace batch {

// Groups the samples by profile name in one pass and keeps, for each named sample, its profile's
// index and its layer's index there. Take follows that pair to store a sample's results in its
// layer. The notes are complete after construction, but Rows computes the figures from what Take
// has stored so far, so call it after the last Take.
BatchProfiles::BatchProfiles(const SampleTable& samples)
    : places_(samples.rows.size()), notes_(samples.rows.size()) {
  if (!samples.present[kProfile]) return;
  std::map<std::string, std::size_t, std::less<>> indexOf;
  for (std::size_t s = 0; s < samples.rows.size(); ++s) {
    const SampleCells& cells = samples.rows[s].cells;
    const std::string name(base::WithoutBlanks(cells[kProfile]));
    if (name.empty()) continue;
    // A name already known keeps its index: for A, B, A the third sample finds 0 and becomes A's
    // layer 1.
    const auto [found, added] = indexOf.emplace(name, profiles_.size());
    if (added) profiles_.push_back({name, {}, {}});
    Profile& profile = profiles_[found->second];
    // Read before the push_back below, so the size is the new layer's index.
    places_[s] = {found->second, profile.layers.size()};
    profile.samples.push_back(s);
    profile.layers.push_back({std::string(base::WithoutBlanks(cells[kHorizon])),
                              std::string(base::WithoutBlanks(cells[kTopDepth])),
                              std::string(base::WithoutBlanks(cells[kBottomDepth])), std::nullopt, std::nullopt});
  }
  // The gaps and overlaps come from the depths alone, so that each layer's
  // row can say them as it is written.
  for (const Profile& profile : profiles_) {
    for (const calc::LayerNote& note : calc::FiguresOfProfile(profile.layers).notes) {
      // note.layer counts within the profile; samples, grown in step with layers, turns it into
      // the sample's index.
      std::string& notes = notes_[profile.samples[note.layer]];
      notes += "剖面 " + profile.name + "：" + note.text + "。";
    }
  }
}

const std::string& BatchProfiles::NotesOf(std::size_t sample) const { return notes_[sample]; }

void BatchProfiles::Take(std::size_t sample, const calc::ChainNumbers& computed) {
  // Samples with a blank profile name have no place.
  if (!places_[sample]) return;
  calc::ProfileLayer& layer = profiles_[places_[sample]->first].layers[places_[sample]->second];
  layer.porosity = computed.porosity;
  layer.permeability = computed.permeability;
}

std::vector<ProfileRow> BatchProfiles::Rows() const {
  std::vector<ProfileRow> rows;
  for (const Profile& profile : profiles_) rows.push_back({profile.name, calc::FiguresOfProfile(profile.layers), profile.layers, profile.samples});
  return rows;
}

}  // namespace batch
