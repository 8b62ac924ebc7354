// The main window's calculator chain on texts: one step per 计算 button,
// each taking the texts its fields hold and giving the texts it writes, and
// the whole chain as one function. The window's handlers and the batch both
// run these steps, so that a sample typed into the window and a sample of a
// batch give the same texts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calc/chart_data.h"
#include "calc/composition.h"
#include "calc/structure.h"

namespace calc {

// The texts of the class-percentage fields, or of their median fields,
// coarse (">1.0mm", field 1014) to fine ("<0.001mm", field 1045), as the
// window lists them.
using ClassTexts = std::array<std::string, kSizeClasses>;

// Button 1004's first half: K from the two density texts, or nothing when
// the bulk density is not below the particle density (the window refuses).
std::optional<double> PorosityStep(std::string_view particleDensityText,
                                   std::string_view bulkDensityText);

// The four integer texts of a structure combination: epsilon, delta, beta,
// gamma.
std::array<std::string, 4> CombinationTexts(const StructureCombination& combination);

struct CoefficientTexts {
  std::string coefficientA;  // "%0.4f"
  std::string kmax;          // "%.4f" of the nearest KmaxTable row
};
// Button 1012, from the texts of epsilon, delta, beta, gamma.
CoefficientTexts CoefficientStep(std::string_view epsilonText, std::string_view deltaText,
                                 std::string_view betaText, std::string_view gammaText);

// Button 1021: the lambda-ij text from the Kmax and K% texts.
std::string PermeableShareStep(std::string_view kmaxText, std::string_view porosityText);

struct CompositionTexts {
  CompositionResult result;
  std::string sum;         // "%0.7f"
  CompositionTotal total;  // whether the nine percentages add up to 100
};
// Button 1051, from the median field texts, the mirrored class texts and
// the mirrored lambda-ij text.
CompositionTexts CompositionStep(const ClassTexts& medianTexts, const ClassTexts& classTexts,
                                 std::string_view lambdaIjText);

struct PermeabilityRun {
  // The inputs as the run holds them, for its record.
  float porosity = 0;
  float coefficientA = 0;
  float compositionSum = 0;
  float permeableShare = 0;
  double permeability = 0;
  std::string text;  // "%0.4f"
};
// Button 1053, from the K%, A, composition-sum and lambda-ij texts.
PermeabilityRun PermeabilityStep(std::string_view porosityText, std::string_view coefficientText,
                                 std::string_view compositionSumText,
                                 std::string_view permeableShareText);

// What a user types for one sample.
struct ChainInput {
  std::string particleDensity;  // field 1001
  std::string bulkDensity;      // field 1005
  ClassTexts classPercents;     // fields 1014 ... 1045
  // The pore-water window's saturated water capacity, typed into each of
  // its three water rows; without it that window is not run.
  std::optional<std::string> saturatedWater;
};

// The nine results of the pore-water window, in the order of its rows.
struct PoreWaterTexts {
  std::string airShare;               // 1060
  std::string airPercentage;          // 1069
  std::string gravityWater;           // 1075
  std::string capillaryShare;         // 1078
  std::string capillaryPercentage;    // 1083
  std::string capillaryWater;         // 1088
  std::string ineffectiveShare;       // 1099
  std::string ineffectivePercentage;  // 1102
  std::string ineffectiveWater;       // 1105
};

// Every text the chain displays. When refused, nothing was computed and
// every text is empty.
struct ChainTexts {
  bool refused = false;
  std::string porosity;  // K% as 1007, 1020 and 1052 show it: "52.8302%"
  std::string epsilon;   // 1006
  std::string delta;     // 1008
  std::string beta;      // 1009
  std::string gamma;     // 1011
  std::string coefficientA;    // 1013 and 1055
  std::string kmax;            // 1018
  std::string permeableShare;  // lambda-ij, 1024
  std::string compositionSum;  // 1049 and 1057
  std::string permeability;    // u, 1056
  std::optional<PoreWaterTexts> poreWater;
};

// The five calculators pressed in turn in a freshly opened main window (its
// start medians), each reading the texts the one before it wrote, the way
// the fields read them; then, with a saturated water capacity, the
// pore-water window opened and its rows pressed from top to bottom.
ChainTexts RunChain(const ChainInput& input);

// The inputs and the main window's results together, as the 理论曲线
// window and its report take them.
SampleTexts SampleTextsOf(const ChainInput& input, const ChainTexts& texts);

}  // namespace calc
