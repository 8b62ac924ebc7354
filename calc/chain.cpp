// The calculator chain on texts.
#include "calc/chain.h"

#include <cstddef>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/aggregate.h"
#include "calc/field_text.h"
#include "calc/permeability.h"
#include "calc/pore_water.h"
#include "calc/porosity.h"
#include "calc/result_decimals.h"

namespace calc {
namespace {

float Single(double value) { return static_cast<float>(value); }

// A text as the window reads it back from its field.
std::string Read(std::string_view text) { return base::CutToBytes(text, kFieldBytes); }
std::string ReadLong(std::string_view text) { return base::CutToBytes(text, kLongFieldBytes); }

ClassTexts StartMedians() {
  ClassTexts medians;
  for (std::size_t i = 0; i < medians.size(); ++i) medians[i] = kMedianStartTexts[i];
  return medians;
}

// The pore-water window opened over the record the main window left, with
// the capacity typed into its water rows and its 计算 buttons pressed in
// order. Each group's share feeds its percentage row, which feeds its water
// row, through the fields the window copies them into.
PoreWaterTexts RunPoreWater(const ClassTexts& mirroredClasses, const std::string& mirroredLambdaIj,
                            float permeableSum, std::string_view capacityText) {
  const std::string capacity = Read(capacityText);
  const std::string lambdaIj = Read(mirroredLambdaIj);
  const auto percentageOf = [&](const std::string& share) {
    return PoreRowText(&PoreSharePercentage, Read(share), lambdaIj);
  };
  const auto waterOf = [&](const std::string& percentage) {
    return PoreRowText(&PoreWaterAmount, capacity, Read(percentage));
  };
  const auto shareOf = [&](const std::array<int, 2>& classes) {
    return PoreRowText(&PoreShareSum, Read(mirroredClasses[static_cast<std::size_t>(classes[0])]),
                       Read(mirroredClasses[static_cast<std::size_t>(classes[1])]));
  };

  PoreWaterTexts out;
  out.airShare = PermeableSumText(permeableSum);
  out.airPercentage = percentageOf(out.airShare);
  out.gravityWater = waterOf(out.airPercentage);
  out.capillaryShare = shareOf(kCapillaryClasses);
  out.capillaryPercentage = percentageOf(out.capillaryShare);
  out.capillaryWater = waterOf(out.capillaryPercentage);
  out.ineffectiveShare = shareOf(kIneffectiveClasses);
  out.ineffectivePercentage = percentageOf(out.ineffectiveShare);
  out.ineffectiveWater = waterOf(out.ineffectivePercentage);
  return out;
}

}  // namespace

std::optional<double> PorosityStep(std::string_view particleDensityText,
                                   std::string_view bulkDensityText) {
  const double particleDensity = base::ParseNumber(particleDensityText);
  const double bulkDensity = base::ParseNumber(bulkDensityText);
  // Written so that NaN densities are refused too.
  if (!(particleDensity > bulkDensity)) return std::nullopt;
  return MeasuredPorosity(particleDensity, bulkDensity);
}

std::array<std::string, 4> CombinationTexts(const StructureCombination& combination) {
  return {base::FormatInteger(combination.epsilon), base::FormatInteger(combination.delta),
          base::FormatInteger(combination.beta), base::FormatInteger(combination.gamma)};
}

CoefficientTexts CoefficientStep(std::string_view epsilonText, std::string_view deltaText,
                                 std::string_view betaText, std::string_view gammaText) {
  const double a = AggregateCoefficient(base::ParseNumber(epsilonText), base::ParseNumber(deltaText),
                                        base::ParseNumber(betaText), base::ParseNumber(gammaText));
  const int row = NearestKmaxRow(a);
  return {base::FormatFixed(a, kCoefficientDecimals),
          base::FormatFixed(KmaxTable[static_cast<std::size_t>(row - 1)].kmax, kKmaxDecimals)};
}

std::string PermeableShareStep(std::string_view kmaxText, std::string_view porosityText) {
  return base::FormatFixed(PermeableShare(base::ParseNumber(porosityText), base::ParseNumber(kmaxText)),
                         kShareDecimals);
}

CompositionTexts CompositionStep(const ClassTexts& medianTexts, const ClassTexts& classTexts,
                                 std::string_view lambdaIjText) {
  // CompositionSum takes its classes fine to coarse.
  std::array<float, kSizeClasses> medians{};
  std::array<float, kSizeClasses> percents{};
  for (std::size_t index = 0; index < medians.size(); ++index) {
    const std::size_t position = medians.size() - 1 - index;
    medians[position] = Single(base::ParseNumber(medianTexts[index]));
    percents[position] = Single(base::ParseNumber(classTexts[index]));
  }
  const CompositionResult result =
      CompositionSum(medians, percents, Single(base::ParseNumber(lambdaIjText)));
  return {result, base::FormatFixed(result.sum, kSumDecimals), TotalOfComposition(percents)};
}

PermeabilityRun PermeabilityStep(std::string_view porosityText, std::string_view coefficientText,
                                 std::string_view compositionSumText,
                                 std::string_view permeableShareText) {
  PermeabilityRun run;
  run.porosity = Single(base::ParseNumber(porosityText));
  run.coefficientA = Single(base::ParseNumber(coefficientText));
  run.compositionSum = Single(base::ParseNumber(compositionSumText));
  run.permeableShare = Single(base::ParseNumber(permeableShareText));
  run.permeability = ComputePermeability(run.porosity, run.coefficientA, run.compositionSum);
  run.text = base::FormatFixed(run.permeability, kPermeabilityDecimals);
  return run;
}

ChainTexts RunChain(const ChainInput& input) {
  ChainTexts out;
  const std::optional<double> k = PorosityStep(Read(input.particleDensity), Read(input.bulkDensity));
  if (!k) {
    out.refused = true;
    return out;
  }
  out.porosity = PorosityText(*k);
  // The search works on the unrounded K, as the same press of the porosity
  // group's 计算 does; the quick search gives the window's scan's cell.
  const auto combination = CombinationTexts(NearestCombination(*k));
  out.epsilon = combination[0];
  out.delta = combination[1];
  out.beta = combination[2];
  out.gamma = combination[3];

  const CoefficientTexts coefficient =
      CoefficientStep(Read(out.epsilon), Read(out.delta), Read(out.beta), Read(out.gamma));
  out.coefficientA = coefficient.coefficientA;
  out.kmax = coefficient.kmax;

  out.permeableShare = PermeableShareStep(Read(out.kmax), Read(out.porosity));

  // The composition reads what the fields mirrored, each cut as a field is.
  ClassTexts mirroredClasses;
  for (std::size_t i = 0; i < mirroredClasses.size(); ++i) {
    mirroredClasses[i] = Read(input.classPercents[i]);
  }
  ClassTexts medians = StartMedians();
  for (std::string& median : medians) median = Read(median);
  const std::string mirroredLambdaIj = Read(out.permeableShare);
  const CompositionTexts composition = CompositionStep(medians, mirroredClasses, mirroredLambdaIj);
  out.compositionSum = composition.sum;

  out.permeability = PermeabilityStep(ReadLong(out.porosity), ReadLong(out.coefficientA),
                                      ReadLong(out.compositionSum), ReadLong(out.permeableShare))
                         .text;

  if (input.saturatedWater) {
    out.poreWater = RunPoreWater(mirroredClasses, mirroredLambdaIj, composition.result.permeable,
                                 *input.saturatedWater);
  }
  return out;
}

SampleTexts SampleTextsOf(const ChainInput& input, const ChainTexts& texts) {
  return {input.particleDensity, input.bulkDensity, input.classPercents, texts.porosity, texts.epsilon,
          texts.delta,           texts.beta,        texts.gamma,         texts.coefficientA, texts.kmax,
          texts.permeableShare,  texts.compositionSum, texts.permeability};
}

}  // namespace calc
