// The measurement uncertainty of one sample's results, propagated from its
// inputs by Monte Carlo (JCGM 101), and the replicates a lab types for one
// input.
//
// The model, exactly, so that an independent Monte Carlo can follow it:
//   - ρs ~ N(ρs, u(ρs)) and ρb ~ N(ρb, u(ρb)), both written as "%.9g"
//     texts; the pair is drawn again until 0 < ρb < ρs as the texts read;
//   - each class percentage pᵢ ~ N(pᵢ, u(p)), coarse to fine as the window
//     lists them, drawn again while negative; then the nine scaled by
//     (measured total / drawn total) and written as "%.9g" texts;
//   - each draw's texts go through RunChain, the window's steps; the
//     results are the numbers the chain's texts read as.
//
// The generator, exactly: trial t of seed s has its own SplitMix64 stream,
//   Mix(z) = z ^= z >> 30, z *= 0xBF58476D1CE4E5B9,
//            z ^= z >> 27, z *= 0x94D049BB133111EB, z ^= z >> 31;
//   state = Mix(s ^ Mix(t)); each next 64 bits: state += 0x9E3779B97F4A7C15,
//   give Mix(state) (all arithmetic modulo 2^64);
// a uniform is ((bits >> 11) + 0.5) · 2^-53, in (0, 1); a standard normal
// is Box–Muller's sqrt(-2 ln u₁) · cos(2π u₂) from the next two uniforms
// (one normal per pair); draws are taken in the order ρs, ρb (again per
// redraw of the pair), then each class in turn (again per redraw of it).
// A trial's numbers depend on nothing but s and t, so the results are the
// same whatever the number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/chain.h"
#include "calc/composition.h"
#include "calc/structure.h"

namespace calc {

inline constexpr std::size_t kDefaultTrials = 100000;
// The fewest trials that give a deviation, and the most a run is given: a
// run holds every trial's outcome, some 150 bytes each, until it sums them
// up; a million is what JCGM 101 expects for a 95 % interval to two
// significant digits.
inline constexpr std::size_t kFewestTrials = 2;
inline constexpr std::size_t kMostTrials = 1'000'000;
inline constexpr std::uint64_t kDefaultSeed = 20251225;
inline constexpr double kDefaultParticleDensityUncertainty = 0.02;  // g·cm⁻³
inline constexpr double kDefaultBulkDensityUncertainty = 0.05;      // g·cm⁻³
inline constexpr double kDefaultClassUncertainty = 1.0;             // percentage points
// The progress callback is polled after each block of this many trials.
inline constexpr std::size_t kProgressBlock = 4096;
// A pair or a class drawn this many times without meeting its rule leaves
// its trial out; for inputs the chain accepts, the chance is below 10^-100.
inline constexpr int kMostRedraws = 1000;

// printf "%.9g" in the C locale, as each drawn input is written.
std::string SignificantText(double value);

// Several values of one input typed as one text ("1.25 1.31 1.28",
// separated by blanks, commas or semicolons, full-width ones too): their
// mean, and the standard uncertainty of the mean (s/√n, s with divisor
// n − 1) combined with the stated one by root sum of squares; one value is
// itself with the stated uncertainty. A token that is not a finite number
// gives an error naming it, and no value.
struct Replicates {
  double value = 0;
  double uncertainty = 0;
  std::size_t count = 0;
  std::string error;  // empty when the text was read
};
Replicates CombineReplicates(std::string_view text, double statedUncertainty);

// The inputs' values and standard uncertainties the trials draw around.
struct DrawModel {
  double particleDensity = 0;
  double bulkDensity = 0;
  std::array<double, kSizeClasses> classPercents{};  // coarse to fine
  double particleDensityUncertainty = kDefaultParticleDensityUncertainty;
  double bulkDensityUncertainty = kDefaultBulkDensityUncertainty;
  double classUncertainty = kDefaultClassUncertainty;
};

// One trial's inputs: the texts the chain is given and the numbers they
// read as. Without a value, a redraw went past kMostRedraws.
struct TrialInput {
  ChainInput texts;
  ChainInputNumbers numbers;
};
std::optional<TrialInput> DrawTrial(const DrawModel& model, std::uint64_t seed, std::uint64_t trial);

// The results that get an uncertainty, each with the chain number it is.
struct UncertainQuantity {
  const char* name;
  double ChainNumbers::*number;
};
inline constexpr UncertainQuantity kUncertainQuantities[] = {
    {"K (%)", &ChainNumbers::porosity},
    {"A", &ChainNumbers::coefficientA},
    {"Kmax (%)", &ChainNumbers::kmax},
    {"λij (%)", &ChainNumbers::permeableShare},
    {"Σ di² λi (%)", &ChainNumbers::compositionSum},
    {"u (mm·min⁻¹)", &ChainNumbers::permeability},
};
inline constexpr std::size_t kUncertainCount = std::size(kUncertainQuantities);
inline constexpr std::size_t kPermeabilityQuantity = kUncertainCount - 1;

// One trial's outcome: the quantities in kUncertainQuantities' order and
// the nearest combination; `kept` is false for a trial left out.
struct TrialOutcome {
  std::array<double, kUncertainCount> values{};
  StructureCombination combination;
  bool kept = false;
};

// The quantile of sorted values by linear interpolation between order
// statistics (Hyndman and Fan's type 7, R's and NumPy's default):
// h = (n − 1)·p, the value at ⌊h⌋ (0-based) plus (h − ⌊h⌋) times the step
// to the next. It differs from JCGM 101's pick of one order statistic by
// less than a step between neighbouring draws, far inside the scatter.
double Quantile(const std::vector<double>& sorted, double p);

struct ResultUncertainty {
  double value = 0;        // the chain on the measured inputs
  double mean = 0;         // of the kept trials
  double uncertainty = 0;  // standard deviation of the kept trials, divisor M − 1
  double low = 0;          // the 2.5 % quantile
  double high = 0;         // the 97.5 % quantile
};

struct CombinationShare {
  StructureCombination combination;
  std::size_t count = 0;
  double share = 0;  // of the kept trials, 0 to 1
};

struct UncertaintyResults {
  std::size_t trials = 0;  // M asked for
  std::uint64_t seed = 0;
  // Trials left out: a result not finite, or a redraw past kMostRedraws.
  // The statistics are of the other trials.
  std::size_t leftOut = 0;
  std::array<ResultUncertainty, kUncertainCount> results{};
  CombinationShare measured;                // the measured value's combination
  std::optional<CombinationShare> runnerUp;  // the most frequent other one; first in grid order on a tie
  std::vector<double> permeabilityDraws;     // u of the kept trials, in trial order
};

// The statistics of the trials around the chain on the measured inputs;
// an error when fewer than two trials were kept.
struct UncertaintyOutcome {
  bool cancelled = false;
  std::string error;                          // a reason when nothing was computed
  std::optional<UncertaintyResults> results;  // only for a run that finished
};
UncertaintyOutcome Summarize(const ChainNumbers& measured, const StructureCombination& measuredCombination,
                             const std::vector<TrialOutcome>& trials, std::uint64_t seed);

struct UncertaintyInput {
  ChainInput measured;  // the texts as the fields hold them; the saturated water is not used
  double particleDensityUncertainty = kDefaultParticleDensityUncertainty;
  double bulkDensityUncertainty = kDefaultBulkDensityUncertainty;
  double classUncertainty = kDefaultClassUncertainty;
  std::size_t trials = kDefaultTrials;
  std::uint64_t seed = kDefaultSeed;
  unsigned threads = 1;
};

// Called on the caller's thread with the trials done so far and M, after
// each block of kProgressBlock trials it ran; false stops the run, which
// then says it was cancelled and gives no results.
using UncertaintyProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The whole Monte Carlo. Inputs the chain refuses (0 < ρb < ρs as the
// texts read), a negative class, an uncertainty negative or not finite,
// or fewer than two trials give an error and run nothing.
UncertaintyOutcome RunUncertainty(const UncertaintyInput& input, const UncertaintyProgress& progress = {});

// The kept draws in `bins` equal bins from the least to the greatest
// value, for a histogram; each draw in one bin, the greatest in the last.
struct Histogram {
  double low = 0;
  double width = 0;  // 0 when every draw is the same
  std::vector<std::size_t> counts;
};
Histogram BinDraws(const std::vector<double>& draws, std::size_t bins);

}  // namespace calc
