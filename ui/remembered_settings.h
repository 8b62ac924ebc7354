// What the program remembers between launches, in one INI file under the
// user's configuration folder (QSettings' user scope): every setting the
// windows keep is read and written here.
#pragma once

#include <cstddef>

#include "calc/uncertainty.h"

// The 不确定度分析 window's defaults. The seed is not among them: the
// fixed one makes a run reproducible, and another is a one-off check.
struct UncertaintyDefaults {
  double particleDensity = calc::kDefaultParticleDensityUncertainty;
  double bulkDensity = calc::kDefaultBulkDensityUncertainty;
  double classes = calc::kDefaultClassUncertainty;
  std::size_t trials = calc::kDefaultTrials;
};

// As last remembered; a stored value that is not a non-negative finite
// number (or for M, an integer from kFewestTrials to kMostTrials) gives the
// built-in default instead.
UncertaintyDefaults RememberedUncertaintyDefaults();
void RememberUncertaintyDefaults(const UncertaintyDefaults& defaults);
