// The calculator chain on texts.
#include "calc/chain.h"

#include <cstddef>
#include <utility>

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

// The numbers a text reads as, each found once however many steps read
// it: its whole text, and the text cut as a field and as a long field cut
// it, which are the whole text but for a long one.
struct ReadNumbers {
  double whole = 0;
  double field = 0;
  double longField = 0;
};

// A typed text, whose whole text reads as `whole`.
ReadNumbers ReadTyped(std::string_view text, double whole) {
  ReadNumbers read{whole, whole, whole};
  // No character takes more than two bytes in the code page, so a text of
  // at most half a field's bytes fits it, as nearly every typed number
  // does, without measuring it.
  if (text.size() <= kFieldBytes / 2) return read;
  const std::size_t width = base::Cp936Length(text);
  if (width > kFieldBytes) read.field = base::ParseNumber(Read(text));
  if (width > kLongFieldBytes) read.longField = base::ParseNumber(base::CutToBytes(text, kLongFieldBytes));
  return read;
}

// A text the chain wrote, "%.<decimals>f" of a value (and what follows its
// digits), whose whole text reads as `whole`, the number its digits stand
// for. It is ASCII, so its bytes are its width and a field keeps its first
// kFieldBytes of them.
ReadNumbers ReadShown(std::string_view text, double whole) {
  ReadNumbers read{whole, whole, whole};
  if (text.size() > kFieldBytes) read.field = base::ParseNumber(text.substr(0, kFieldBytes));
  if (text.size() > kLongFieldBytes) read.longField = base::ParseNumber(text.substr(0, kLongFieldBytes));
  return read;
}

// A result kept as "%.<decimals>f" of the value: its text, written into
// the run's empty text for it, and the number the whole text reads as.
ReadNumbers KeepFixed(double value, int decimals, std::string& keptText, double& keptNumber) {
  keptNumber = base::AppendFixedAndRead(keptText, value, decimals);
  return ReadShown(keptText, keptNumber);
}

// A result kept as the text a calculator writes, whose whole text reads as `whole`.
ReadNumbers KeepText(std::string text, double whole, std::string& keptText, double& keptNumber) {
  keptText = std::move(text);
  keptNumber = whole;
  return ReadShown(keptText, keptNumber);
}

// The start medians as the composition reads them from their fields.
const std::array<float, kSizeClasses>& StartMedians() {
  static const std::array<float, kSizeClasses> medians = [] {
    std::array<float, kSizeClasses> read{};
    for (std::size_t i = 0; i < read.size(); ++i) read[i] = Single(base::ParseNumber(Read(kMedianStartTexts[i])));
    return read;
  }();
  return medians;
}

std::optional<double> PorosityOf(double particleDensity, double bulkDensity) {
  // Written so that NaN densities are refused too.
  if (!(particleDensity > bulkDensity)) return std::nullopt;
  return MeasuredPorosity(particleDensity, bulkDensity);
}

// A and the Kmax of the nearest KmaxTable row.
struct Coefficient {
  double a = 0;
  double kmax = 0;
};
Coefficient CoefficientOf(double epsilon, double delta, double beta, double gamma) {
  const double a = AggregateCoefficient(epsilon, delta, beta, gamma);
  const int row = NearestKmaxRow(a);
  return {a, KmaxTable[static_cast<std::size_t>(row - 1)].kmax};
}

// The composition's sum and total from medians and percents by class,
// coarse to fine as the window lists them.
struct Composition {
  CompositionResult result;
  CompositionTotal total;
};
Composition CompositionOf(const std::array<float, kSizeClasses>& medianFields,
                          const std::array<float, kSizeClasses>& classFields, float lambdaIj) {
  // CompositionSum takes its classes fine to coarse.
  std::array<float, kSizeClasses> medians{};
  std::array<float, kSizeClasses> percents{};
  for (std::size_t index = 0; index < medians.size(); ++index) {
    const std::size_t position = medians.size() - 1 - index;
    medians[position] = medianFields[index];
    percents[position] = classFields[index];
  }
  return {CompositionSum(medians, percents, lambdaIj), TotalOfComposition(percents)};
}

PermeabilityRun PermeabilityOf(float porosity, float coefficientA, float compositionSum, float permeableShare) {
  PermeabilityRun run;
  run.porosity = porosity;
  run.coefficientA = coefficientA;
  run.compositionSum = compositionSum;
  run.permeableShare = permeableShare;
  run.permeability = ComputePermeability(run.porosity, run.coefficientA, run.compositionSum);
  run.text = base::FormatFixed(run.permeability, kPermeabilityDecimals);
  return run;
}

// The pore-water window opened over the record the main window left, with
// the capacity typed into its water rows and its 计算 buttons pressed in
// order. Each group's share feeds its percentage row, which feeds its water
// row, through the fields the window copies them into.
void RunPoreWater(const std::array<ReadNumbers, kSizeClasses>& classes, const ReadNumbers& lambdaIj,
                  float permeableSum, const ReadNumbers& capacity, PoreWaterTexts& texts,
                  PoreWaterNumbers& numbers) {
  // A row's 计算 on the numbers its two fields read as (PoreRowText on
  // their texts), its result kept.
  const auto row = [](PoreRowOperation operation, double first, double second, std::string& text,
                      double& number) {
    return KeepFixed(operation(first, second), kPoreWaterDecimals, text, number);
  };
  const auto shareOf = [&](const std::array<int, 2>& pair, std::string& text, double& number) {
    return row(&PoreShareSum, classes[static_cast<std::size_t>(pair[0])].field,
               classes[static_cast<std::size_t>(pair[1])].field, text, number);
  };
  // The percentage of a share, and the water of that percentage.
  const auto percentageAndWater = [&](const ReadNumbers& share, std::string& percentageText,
                                      double& percentageNumber, std::string& waterText, double& waterNumber) {
    const ReadNumbers percentage =
        row(&PoreSharePercentage, share.field, lambdaIj.field, percentageText, percentageNumber);
    row(&PoreWaterAmount, capacity.field, percentage.field, waterText, waterNumber);
  };
  const ReadNumbers airShare =
      KeepText(PermeableSumText(permeableSum), base::RoundedToDecimals(static_cast<double>(permeableSum), kPoreWaterDecimals),
               texts.airShare, numbers.airShare);
  percentageAndWater(airShare, texts.airPercentage, numbers.airPercentage, texts.gravityWater,
                     numbers.gravityWater);
  const ReadNumbers capillaryShare = shareOf(kCapillaryClasses, texts.capillaryShare, numbers.capillaryShare);
  percentageAndWater(capillaryShare, texts.capillaryPercentage, numbers.capillaryPercentage, texts.capillaryWater,
                     numbers.capillaryWater);
  const ReadNumbers ineffectiveShare =
      shareOf(kIneffectiveClasses, texts.ineffectiveShare, numbers.ineffectiveShare);
  percentageAndWater(ineffectiveShare, texts.ineffectivePercentage, numbers.ineffectivePercentage,
                     texts.ineffectiveWater, numbers.ineffectiveWater);
}

ChainInputNumbers WholeNumbersOf(const ChainInput& input) {
  ChainInputNumbers numbers;
  numbers.particleDensity = base::ParseNumber(input.particleDensity);
  numbers.bulkDensity = base::ParseNumber(input.bulkDensity);
  for (std::size_t i = 0; i < numbers.classPercents.size(); ++i) {
    numbers.classPercents[i] = base::ParseNumber(input.classPercents[i]);
  }
  if (input.saturatedWater) numbers.saturatedWater = base::ParseNumber(*input.saturatedWater);
  return numbers;
}

}  // namespace

std::optional<double> PorosityStep(std::string_view particleDensityText,
                                   std::string_view bulkDensityText) {
  return PorosityOf(base::ParseNumber(particleDensityText), base::ParseNumber(bulkDensityText));
}

std::array<std::string, 4> CombinationTexts(const StructureCombination& combination) {
  return {base::FormatInteger(combination.epsilon), base::FormatInteger(combination.delta),
          base::FormatInteger(combination.beta), base::FormatInteger(combination.gamma)};
}

CoefficientTexts CoefficientStep(std::string_view epsilonText, std::string_view deltaText,
                                 std::string_view betaText, std::string_view gammaText) {
  const Coefficient coefficient = CoefficientOf(base::ParseNumber(epsilonText), base::ParseNumber(deltaText),
                                                base::ParseNumber(betaText), base::ParseNumber(gammaText));
  return {base::FormatFixed(coefficient.a, kCoefficientDecimals), base::FormatFixed(coefficient.kmax, kKmaxDecimals)};
}

std::string PermeableShareStep(std::string_view kmaxText, std::string_view porosityText) {
  return base::FormatFixed(PermeableShare(base::ParseNumber(porosityText), base::ParseNumber(kmaxText)),
                           kShareDecimals);
}

CompositionTexts CompositionStep(const ClassTexts& medianTexts, const ClassTexts& classTexts,
                                 std::string_view lambdaIjText) {
  std::array<float, kSizeClasses> medians{};
  std::array<float, kSizeClasses> percents{};
  for (std::size_t index = 0; index < medians.size(); ++index) {
    medians[index] = Single(base::ParseNumber(medianTexts[index]));
    percents[index] = Single(base::ParseNumber(classTexts[index]));
  }
  const Composition composition = CompositionOf(medians, percents, Single(base::ParseNumber(lambdaIjText)));
  return {composition.result, base::FormatFixed(composition.result.sum, kSumDecimals), composition.total};
}

PermeabilityRun PermeabilityStep(std::string_view porosityText, std::string_view coefficientText,
                                 std::string_view compositionSumText,
                                 std::string_view permeableShareText) {
  return PermeabilityOf(Single(base::ParseNumber(porosityText)), Single(base::ParseNumber(coefficientText)),
                        Single(base::ParseNumber(compositionSumText)), Single(base::ParseNumber(permeableShareText)));
}

ChainTexts RunChain(const ChainInput& input) { return RunChain(input, WholeNumbersOf(input)).texts; }

// The steps as RunChain's texts-only form runs them, each on the numbers
// its fields read from the texts before it: the same arithmetic in the
// same order, with every text parsed once.
ChainRun RunChain(const ChainInput& input, const ChainInputNumbers& typed) {
  ChainRun run;
  ChainTexts& out = run.texts;
  ChainNumbers& numbers = run.numbers;
  const ReadNumbers particleDensity = ReadTyped(input.particleDensity, typed.particleDensity);
  const ReadNumbers bulkDensity = ReadTyped(input.bulkDensity, typed.bulkDensity);
  const std::optional<double> k = PorosityOf(particleDensity.field, bulkDensity.field);
  if (!k) {
    out.refused = true;
    return run;
  }
  const ReadNumbers porosity =
      KeepText(PorosityText(*k), base::RoundedToDecimals(*k, kPorosityDecimals), out.porosity, numbers.porosity);
  // The search works on the unrounded K, as the same press of the porosity
  // group's 计算 does; the quick search gives the window's scan's cell.
  const StructureCombination combination = NearestCombination(*k);
  auto combinationTexts = CombinationTexts(combination);
  out.epsilon = std::move(combinationTexts[0]);
  out.delta = std::move(combinationTexts[1]);
  out.beta = std::move(combinationTexts[2]);
  out.gamma = std::move(combinationTexts[3]);
  // The texts of these small integers read back as the integers.
  numbers.epsilon = combination.epsilon;
  numbers.delta = combination.delta;
  numbers.beta = combination.beta;
  numbers.gamma = combination.gamma;

  const Coefficient coefficient = CoefficientOf(numbers.epsilon, numbers.delta, numbers.beta, numbers.gamma);
  const ReadNumbers coefficientA =
      KeepFixed(coefficient.a, kCoefficientDecimals, out.coefficientA, numbers.coefficientA);
  const ReadNumbers kmax = KeepFixed(coefficient.kmax, kKmaxDecimals, out.kmax, numbers.kmax);

  const ReadNumbers permeableShare = KeepFixed(PermeableShare(porosity.field, kmax.field), kShareDecimals,
                                               out.permeableShare, numbers.permeableShare);

  // The composition reads what the fields mirrored, each cut as a field is.
  std::array<ReadNumbers, kSizeClasses> classes{};
  std::array<float, kSizeClasses> classFields{};
  for (std::size_t i = 0; i < classes.size(); ++i) {
    classes[i] = ReadTyped(input.classPercents[i], typed.classPercents[i]);
    classFields[i] = Single(classes[i].field);
  }
  const Composition composition = CompositionOf(StartMedians(), classFields, Single(permeableShare.field));
  run.composition = composition.total;
  const ReadNumbers compositionSum =
      KeepFixed(composition.result.sum, kSumDecimals, out.compositionSum, numbers.compositionSum);

  // The permeability run holds its inputs in single precision.
  const double permeability = ComputePermeability(Single(porosity.longField), Single(coefficientA.longField),
                                                  Single(compositionSum.longField));
  KeepFixed(permeability, kPermeabilityDecimals, out.permeability, numbers.permeability);

  if (input.saturatedWater) {
    RunPoreWater(classes, permeableShare, composition.result.permeable,
                 ReadTyped(*input.saturatedWater, typed.saturatedWater), out.poreWater.emplace(),
                 numbers.poreWater);
  }
  return run;
}

SampleTexts SampleTextsOf(const ChainInput& input, const ChainTexts& texts) {
  return {input.particleDensity, input.bulkDensity, input.classPercents, texts.porosity, texts.epsilon,
          texts.delta,           texts.beta,        texts.gamma,         texts.coefficientA, texts.kmax,
          texts.permeableShare,  texts.compositionSum, texts.permeability};
}

}  // namespace calc
