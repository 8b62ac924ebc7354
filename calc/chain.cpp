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
std::string ReadLong(std::string_view text) { return base::CutToBytes(text, kLongFieldBytes); }

// A text and the numbers read from it, each parsed once however many steps
// read it: its whole text, and the text cut as a field and as a long field
// cut it, which are the whole text but for a long one.
class ReadText {
 public:
  ReadText(std::string text, double whole) : text_(std::move(text)), whole_(whole) {
    const std::size_t width = base::Cp936Length(text_);
    field_ = width <= kFieldBytes ? whole_ : base::ParseNumber(Read(text_));
    long_ = width <= kLongFieldBytes ? whole_ : base::ParseNumber(ReadLong(text_));
  }
  explicit ReadText(std::string text) : ReadText(text, base::ParseNumber(text)) {}
  // The text "%.<decimals>f" of a value (and what follows its digits), read
  // as the number the digits stand for without parsing them again.
  static ReadText Shown(std::string text, double value, int decimals) {
    return ReadText(std::move(text), base::RoundedToDecimals(value, decimals));
  }

  const std::string& Text() const { return text_; }
  double Whole() const { return whole_; }
  double Field() const { return field_; }
  double LongField() const { return long_; }

 private:
  std::string text_;
  double whole_;
  double field_ = 0;
  double long_ = 0;
};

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

CoefficientTexts CoefficientOf(double epsilon, double delta, double beta, double gamma) {
  const double a = AggregateCoefficient(epsilon, delta, beta, gamma);
  const int row = NearestKmaxRow(a);
  return {base::FormatFixed(a, kCoefficientDecimals),
          base::FormatFixed(KmaxTable[static_cast<std::size_t>(row - 1)].kmax, kKmaxDecimals)};
}

std::string PermeableShareOf(double kmax, double porosity) {
  return base::FormatFixed(PermeableShare(porosity, kmax), kShareDecimals);
}

// Medians and percents by class, coarse to fine as the window lists them.
CompositionTexts CompositionOf(const std::array<float, kSizeClasses>& medianFields,
                               const std::array<float, kSizeClasses>& classFields, float lambdaIj) {
  // CompositionSum takes its classes fine to coarse.
  std::array<float, kSizeClasses> medians{};
  std::array<float, kSizeClasses> percents{};
  for (std::size_t index = 0; index < medians.size(); ++index) {
    const std::size_t position = medians.size() - 1 - index;
    medians[position] = medianFields[index];
    percents[position] = classFields[index];
  }
  const CompositionResult result = CompositionSum(medians, percents, lambdaIj);
  return {result, base::FormatFixed(result.sum, kSumDecimals), TotalOfComposition(percents)};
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

// A pore-water row's 计算 on the numbers its two fields read as (PoreRowText
// on their texts).
ReadText PoreRow(PoreRowOperation operation, double first, double second) {
  const double value = operation(first, second);
  return ReadText::Shown(base::FormatFixed(value, kPoreWaterDecimals), value, kPoreWaterDecimals);
}

// The pore-water window opened over the record the main window left, with
// the capacity typed into its water rows and its 计算 buttons pressed in
// order. Each group's share feeds its percentage row, which feeds its water
// row, through the fields the window copies them into.
void RunPoreWater(const std::array<ReadText, kSizeClasses>& classes, const ReadText& lambdaIj,
                  float permeableSum, const ReadText& capacity, PoreWaterTexts& texts,
                  PoreWaterNumbers& numbers) {
  const auto percentageOf = [&](const ReadText& share) {
    return PoreRow(&PoreSharePercentage, share.Field(), lambdaIj.Field());
  };
  const auto waterOf = [&](const ReadText& percentage) {
    return PoreRow(&PoreWaterAmount, capacity.Field(), percentage.Field());
  };
  const auto shareOf = [&](const std::array<int, 2>& pair) {
    return PoreRow(&PoreShareSum, classes[static_cast<std::size_t>(pair[0])].Field(),
                   classes[static_cast<std::size_t>(pair[1])].Field());
  };
  const auto keep = [](const ReadText& row, std::string& text, double& number) {
    text = row.Text();
    number = row.Whole();
  };
  const ReadText airShare =
      ReadText::Shown(PermeableSumText(permeableSum), static_cast<double>(permeableSum), kPoreWaterDecimals);
  const ReadText airPercentage = percentageOf(airShare);
  const ReadText capillaryShare = shareOf(kCapillaryClasses);
  const ReadText capillaryPercentage = percentageOf(capillaryShare);
  const ReadText ineffectiveShare = shareOf(kIneffectiveClasses);
  const ReadText ineffectivePercentage = percentageOf(ineffectiveShare);
  keep(airShare, texts.airShare, numbers.airShare);
  keep(airPercentage, texts.airPercentage, numbers.airPercentage);
  keep(waterOf(airPercentage), texts.gravityWater, numbers.gravityWater);
  keep(capillaryShare, texts.capillaryShare, numbers.capillaryShare);
  keep(capillaryPercentage, texts.capillaryPercentage, numbers.capillaryPercentage);
  keep(waterOf(capillaryPercentage), texts.capillaryWater, numbers.capillaryWater);
  keep(ineffectiveShare, texts.ineffectiveShare, numbers.ineffectiveShare);
  keep(ineffectivePercentage, texts.ineffectivePercentage, numbers.ineffectivePercentage);
  keep(waterOf(ineffectivePercentage), texts.ineffectiveWater, numbers.ineffectiveWater);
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
  return CoefficientOf(base::ParseNumber(epsilonText), base::ParseNumber(deltaText), base::ParseNumber(betaText),
                       base::ParseNumber(gammaText));
}

std::string PermeableShareStep(std::string_view kmaxText, std::string_view porosityText) {
  return PermeableShareOf(base::ParseNumber(kmaxText), base::ParseNumber(porosityText));
}

CompositionTexts CompositionStep(const ClassTexts& medianTexts, const ClassTexts& classTexts,
                                 std::string_view lambdaIjText) {
  std::array<float, kSizeClasses> medians{};
  std::array<float, kSizeClasses> percents{};
  for (std::size_t index = 0; index < medians.size(); ++index) {
    medians[index] = Single(base::ParseNumber(medianTexts[index]));
    percents[index] = Single(base::ParseNumber(classTexts[index]));
  }
  return CompositionOf(medians, percents, Single(base::ParseNumber(lambdaIjText)));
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
  const ReadText particleDensity(input.particleDensity, typed.particleDensity);
  const ReadText bulkDensity(input.bulkDensity, typed.bulkDensity);
  const std::optional<double> k = PorosityOf(particleDensity.Field(), bulkDensity.Field());
  if (!k) {
    out.refused = true;
    return run;
  }
  const ReadText porosity = ReadText::Shown(PorosityText(*k), *k, kPorosityDecimals);
  out.porosity = porosity.Text();
  numbers.porosity = porosity.Whole();
  // The search works on the unrounded K, as the same press of the porosity
  // group's 计算 does; the quick search gives the window's scan's cell.
  const StructureCombination combination = NearestCombination(*k);
  const auto combinationTexts = CombinationTexts(combination);
  out.epsilon = combinationTexts[0];
  out.delta = combinationTexts[1];
  out.beta = combinationTexts[2];
  out.gamma = combinationTexts[3];
  // The texts of these small integers read back as the integers.
  numbers.epsilon = combination.epsilon;
  numbers.delta = combination.delta;
  numbers.beta = combination.beta;
  numbers.gamma = combination.gamma;

  const CoefficientTexts coefficient =
      CoefficientOf(numbers.epsilon, numbers.delta, numbers.beta, numbers.gamma);
  const ReadText coefficientA(coefficient.coefficientA);
  const ReadText kmax(coefficient.kmax);
  out.coefficientA = coefficientA.Text();
  numbers.coefficientA = coefficientA.Whole();
  out.kmax = kmax.Text();
  numbers.kmax = kmax.Whole();

  const ReadText permeableShare(PermeableShareOf(kmax.Field(), porosity.Field()));
  out.permeableShare = permeableShare.Text();
  numbers.permeableShare = permeableShare.Whole();

  // The composition reads what the fields mirrored, each cut as a field is.
  std::array<ReadText, kSizeClasses> classes = [&]<std::size_t... i>(std::index_sequence<i...>) {
    return std::array<ReadText, kSizeClasses>{ReadText(input.classPercents[i], typed.classPercents[i])...};
  }(std::make_index_sequence<kSizeClasses>());
  std::array<float, kSizeClasses> classFields{};
  for (std::size_t i = 0; i < classes.size(); ++i) classFields[i] = Single(classes[i].Field());
  const CompositionTexts composition = CompositionOf(StartMedians(), classFields, Single(permeableShare.Field()));
  run.composition = composition.total;
  const ReadText compositionSum = ReadText::Shown(composition.sum, composition.result.sum, kSumDecimals);
  out.compositionSum = compositionSum.Text();
  numbers.compositionSum = compositionSum.Whole();

  PermeabilityRun permeabilityRun = PermeabilityOf(Single(porosity.LongField()), Single(coefficientA.LongField()),
                                                   Single(compositionSum.LongField()), Single(permeableShare.LongField()));
  const ReadText permeability = ReadText::Shown(std::move(permeabilityRun.text), permeabilityRun.permeability,
                                                kPermeabilityDecimals);
  out.permeability = permeability.Text();
  numbers.permeability = permeability.Whole();

  if (input.saturatedWater) {
    out.poreWater.emplace();
    RunPoreWater(classes, permeableShare, composition.result.permeable,
                 ReadText(*input.saturatedWater, typed.saturatedWater), *out.poreWater, numbers.poreWater);
  }
  return run;
}

SampleTexts SampleTextsOf(const ChainInput& input, const ChainTexts& texts) {
  return {input.particleDensity, input.bulkDensity, input.classPercents, texts.porosity, texts.epsilon,
          texts.delta,           texts.beta,        texts.gamma,         texts.coefficientA, texts.kmax,
          texts.permeableShare,  texts.compositionSum, texts.permeability};
}

}  // namespace calc
