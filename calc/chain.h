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
// coarse (">1.0mm") to fine ("<0.001mm"), as the window lists them.
using ClassTexts = std::array<std::string, kSizeClasses>;

// The first half of the porosity group's 计算: K from the two density
// texts, or nothing when the bulk density is not below the particle density
// (the window refuses).
std::optional<double> PorosityStep(std::string_view particleDensityText,
                                   std::string_view bulkDensityText);

// The four integer texts of a structure combination: epsilon, delta, beta,
// gamma.
std::array<std::string, 4> CombinationTexts(const StructureCombination& combination);

struct CoefficientTexts {
  std::string coefficientA;  // "%0.4f"
  std::string kmax;          // "%.4f" of the nearest KmaxTable row
};
// The coefficient-A group's 计算, from the texts of epsilon, delta, beta,
// gamma.
CoefficientTexts CoefficientStep(std::string_view epsilonText, std::string_view deltaText,
                                 std::string_view betaText, std::string_view gammaText);

// The permeable-share group's 计算: the lambda-ij text from the Kmax and
// K% texts.
std::string PermeableShareStep(std::string_view kmaxText, std::string_view porosityText);

struct CompositionTexts {
  CompositionResult result;
  std::string sum;         // "%0.7f"
  CompositionTotal total;  // whether the nine percentages add up to 100
};
// The composition sum's 计算, from the median field texts, the mirrored
// class texts and the mirrored lambda-ij text.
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
// The permeability group's 计算, from the K%, A, composition-sum and
// lambda-ij texts.
PermeabilityRun PermeabilityStep(std::string_view porosityText, std::string_view coefficientText,
                                 std::string_view compositionSumText,
                                 std::string_view permeableShareText);

// What a user types for one sample.
struct ChainInput {
  std::string particleDensity;  // the 土粒密度 field
  std::string bulkDensity;      // the 土壤容重 field
  ClassTexts classPercents;     // the nine class-percentage fields
  // The pore-water window's saturated water capacity, typed into each of
  // its three water rows; without it that window is not run.
  std::optional<std::string> saturatedWater;
};

// The nine results of the pore-water window, in the order of its rows:
// each the result field of its row.
struct PoreWaterTexts {
  std::string airShare;
  std::string airPercentage;
  std::string gravityWater;
  std::string capillaryShare;
  std::string capillaryPercentage;
  std::string capillaryWater;
  std::string ineffectiveShare;
  std::string ineffectivePercentage;
  std::string ineffectiveWater;
};

// Every text the chain displays. When refused, nothing was computed and
// every text is empty.
struct ChainTexts {
  bool refused = false;
  std::string porosity;  // K% as its three fields show it: "52.8302%"
  std::string epsilon;   // the ε% field
  std::string delta;     // the δ% field
  std::string beta;      // the β% field
  std::string gamma;     // the γ% field
  std::string coefficientA;    // A, in the coefficient and permeability groups
  std::string kmax;            // the Kmax field
  std::string permeableShare;  // the λij% field
  std::string compositionSum;  // Σ di² λi %, in the composition and permeability groups
  std::string permeability;    // the u field
  std::optional<PoreWaterTexts> poreWater;
};

// The five calculators pressed in turn in a freshly opened main window (its
// start medians), each reading the texts the one before it wrote, the way
// the fields read them; then, with a saturated water capacity, the
// pore-water window opened and its rows pressed from top to bottom.
ChainTexts RunChain(const ChainInput& input);

// The number each result text reads as: base::ParseNumber of the whole
// text (K% with its sign, which ends the number).
struct PoreWaterNumbers {
  double airShare = 0;
  double airPercentage = 0;
  double gravityWater = 0;
  double capillaryShare = 0;
  double capillaryPercentage = 0;
  double capillaryWater = 0;
  double ineffectiveShare = 0;
  double ineffectivePercentage = 0;
  double ineffectiveWater = 0;
};
// The pore-water window's nine results in the order of its rows, each
// under the name the batch's results and the report give it.
struct PoreWaterResult {
  const char* name;
  std::string PoreWaterTexts::*text;
  double PoreWaterNumbers::*number;
};
inline constexpr PoreWaterResult kPoreWaterResults[] = {
    {"λ空 (%)", &PoreWaterTexts::airShare, &PoreWaterNumbers::airShare},
    {"λ空百分数 (%)", &PoreWaterTexts::airPercentage, &PoreWaterNumbers::airPercentage},
    {"重力水 (Kg)", &PoreWaterTexts::gravityWater, &PoreWaterNumbers::gravityWater},
    {"λ毛 (%)", &PoreWaterTexts::capillaryShare, &PoreWaterNumbers::capillaryShare},
    {"λ毛百分数 (%)", &PoreWaterTexts::capillaryPercentage, &PoreWaterNumbers::capillaryPercentage},
    {"毛细管水 (Kg)", &PoreWaterTexts::capillaryWater, &PoreWaterNumbers::capillaryWater},
    {"λ无 (%)", &PoreWaterTexts::ineffectiveShare, &PoreWaterNumbers::ineffectiveShare},
    {"λ无百分数 (%)", &PoreWaterTexts::ineffectivePercentage, &PoreWaterNumbers::ineffectivePercentage},
    {"无效水 (Kg)", &PoreWaterTexts::ineffectiveWater, &PoreWaterNumbers::ineffectiveWater},
};

struct ChainNumbers {
  double porosity = 0;
  double epsilon = 0;
  double delta = 0;
  double beta = 0;
  double gamma = 0;
  double coefficientA = 0;
  double kmax = 0;
  double permeableShare = 0;
  double compositionSum = 0;
  double permeability = 0;
  PoreWaterNumbers poreWater;  // meaningful with the pore-water texts
};

// The inputs' whole texts as base::ParseNumber reads them, for a caller
// that has read them already; the saturated water only when it is given.
struct ChainInputNumbers {
  double particleDensity = 0;
  double bulkDensity = 0;
  std::array<double, kSizeClasses> classPercents{};
  double saturatedWater = 0;
};

// The same run with what a batch needs beside the texts: the number each
// reads as and the composition's total (for the window's hint). Every
// text is parsed once however many steps read it, and an input not at all
// where its field takes all of it.
struct ChainRun {
  ChainTexts texts;
  ChainNumbers numbers;
  CompositionTotal composition;
};
ChainRun RunChain(const ChainInput& input, const ChainInputNumbers& numbers);

// The inputs and the main window's results together, as the 理论曲线
// window and its report take them.
SampleTexts SampleTextsOf(const ChainInput& input, const ChainTexts& texts);

}  // namespace calc
