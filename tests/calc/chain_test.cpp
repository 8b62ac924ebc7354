// The chain of calculators on texts. The expected texts come from an
// independent model of the window's rules (tests/model/chain_model.py).
#include "calc/chain.h"

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/number_text.h"
#include "calc/chart_data.h"
#include "calc/field_text.h"
#include "calc/pore_water.h"
#include "calc/porosity.h"
#include "calc/structure.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

namespace {

using calc::ChainInput;
using calc::ChainTexts;
using calc::RunChain;

std::vector<std::string> MainTexts(const ChainTexts& t) {
  return {t.porosity,     t.epsilon, t.delta,          t.beta,           t.gamma,
          t.coefficientA, t.kmax,    t.permeableShare, t.compositionSum, t.permeability};
}

std::vector<std::string> PoreTexts(const calc::PoreWaterTexts& p) {
  return {p.airShare,       p.airPercentage,       p.gravityWater,
          p.capillaryShare, p.capillaryPercentage, p.capillaryWater,
          p.ineffectiveShare, p.ineffectivePercentage, p.ineffectiveWater};
}

struct ChainCase {
  const char* name;
  ChainInput input;
  std::vector<std::string> main;  // K% ... u
  std::vector<std::string> pore;  // empty: no saturated water given
};

const std::vector<ChainCase>& Cases() {
  static const std::vector<ChainCase> cases = {
      {"typical sample with water",
       {"2.65", "1.25", {"0", "5", "10", "20", "20", "20", "10", "10", "5"}, "45"},
       {"52.8302%", "26", "74", "90", "10", "0.6054", "61.1120", "86.4482", "0.0000989", "7.0119"},
       {"81.448196", "94.216185", "4239.728325", "30.000000", "34.702863", "1561.628835",
        "15.000000", "17.351431", "780.814395"}},
      {"round porosity, no fine classes",
       {"2.7", "1.35", {"0", "0", "30", "30", "20", "10", "10", "0", "0"}, "38.5"},
       {"50.0000%", "28", "72", "66", "34", "0.5506", "59.0476", "84.6774", "0.0003104", "17.0699"},
       {"74.677399", "88.190472", "3395.333172", "20.000000", "23.619053", "909.333541",
        "0.000000", "0.000000", "0.000000"}},
      {"empty bulk density counts as 0",
       {"2.65", "", {"0", "5", "10", "20", "20", "20", "10", "10", "0"}, std::nullopt},
       {"100.0000%", "2", "98", "100", "0", "0.6956", "64.7818", "154.3643", "0.0005004", "89.9108"},
       {}},
      {"long texts read as their first 14 characters",
       {"2.650000000000009", "1.2482", {"1.5", "2.5", "7", "11", "13.25", "20", "19.75", "15", "0.000000000000125"},
        "33.333"},
       {"52.8981%", "2", "98", "0", "100", "0.4142", "53.5427", "98.7961", "0.0002903", "9.3164"},
       {"75.000000", "75.913928", "2530.438976", "39.750000", "40.234382", "1341.132663", "15.000000",
        "15.182786", "506.087809"}},
      {"no class crosses lambda-ij",
       {"2.6", "1.2", {"0", "0", "0", "0", "0", "0", "0", "0", "0"}, "40"},
       {"53.8462%", "10", "90", "34", "66", "0.5021", "56.9833", "94.4947", "0.0000000", "0.0000"},
       {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000",
        "0.000000", "0.000000"}},
      {"tiny porosity: shares far above lambda-ij",
       {"2.6", "2.5999", {"10", "10", "10", "10", "10", "10", "10", "10", "20"}, "30"},
       {"0.0038%", "100", "0", "0", "100", "0.4142", "53.5427", "0.0071", "0.0000000", "0.0000"},
       {"0.007100", "100.000001", "3000.000030", "20.000000", "281690.140845", "8450704.225350",
        "30.000000", "422535.211268", "12676056.338040"}},
  };
  return cases;
}

TEST(RunChain, GivesTheWindowsTextsStepByStep) {
  for (const ChainCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const ChainTexts texts = RunChain(c.input);
    EXPECT_FALSE(texts.refused);
    EXPECT_EQ(MainTexts(texts), c.main);
    ASSERT_EQ(texts.poreWater.has_value(), !c.pore.empty());
    if (texts.poreWater) {
      EXPECT_EQ(PoreTexts(*texts.poreWater), c.pore);
    }
  }
}

TEST(RunChain, RefusesABulkDensityNotBelowTheParticleDensity) {
  struct Refusal {
    const char* name;
    const char* particle;
    const char* bulk;
  };
  const Refusal refusals[] = {
      {"bulk above particle", "1.25", "2.65"},
      {"equal densities", "2.65", "2.65"},
      {"empty particle density", "", "1.25"},
      {"both empty", "", ""},
      {"equal within the 14 characters read", "2.650000000000009", "2.65"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const ChainTexts texts =
        RunChain({r.particle, r.bulk, {"0", "5", "10", "20", "20", "20", "10", "10", "5"}, "45"});
    EXPECT_TRUE(texts.refused);
    EXPECT_EQ(MainTexts(texts), std::vector<std::string>(10));
    EXPECT_FALSE(texts.poreWater.has_value());
  }
}

// A porosity that rounds to 0.0000% gives lambda-ij 0: the pore-water
// percentages divide by zero and are written as the C library writes them.
TEST(RunChain, ZeroLambdaIjGivesPercentagesThatAreNotNumbers) {
  const ChainTexts texts =
      RunChain({"2.65", "2.649999", {"0", "5", "10", "20", "20", "20", "10", "10", "5"}, "45"});
  ASSERT_TRUE(texts.poreWater.has_value());
  EXPECT_EQ(texts.permeableShare, "0.0000");
  EXPECT_EQ(texts.poreWater->airShare, "0.000000");
  EXPECT_EQ(texts.poreWater->airPercentage, "-nan");
  EXPECT_EQ(texts.poreWater->capillaryPercentage, "inf");
  EXPECT_EQ(texts.poreWater->capillaryWater, "inf");
}

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

std::vector<double> MainNumbers(const calc::ChainNumbers& n) {
  return {n.porosity,     n.epsilon, n.delta,          n.beta,           n.gamma,
          n.coefficientA, n.kmax,    n.permeableShare, n.compositionSum, n.permeability};
}

std::vector<double> PoreNumbers(const calc::PoreWaterNumbers& p) {
  return {p.airShare,       p.airPercentage,       p.gravityWater,
          p.capillaryShare, p.capillaryPercentage, p.capillaryWater,
          p.ineffectiveShare, p.ineffectivePercentage, p.ineffectiveWater};
}

void ExpectReadAs(const std::vector<std::string>& texts, const std::vector<double>& numbers) {
  ASSERT_EQ(texts.size(), numbers.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(Bits(numbers[i]), Bits(base::ParseNumber(texts[i]))) << texts[i];
  }
}

// The inputs' numbers as a batch reads them before the chain.
calc::ChainInputNumbers TypedNumbers(const ChainInput& input) {
  calc::ChainInputNumbers typed;
  typed.particleDensity = base::ParseNumber(input.particleDensity);
  typed.bulkDensity = base::ParseNumber(input.bulkDensity);
  for (std::size_t i = 0; i < typed.classPercents.size(); ++i) {
    typed.classPercents[i] = base::ParseNumber(input.classPercents[i]);
  }
  if (input.saturatedWater) typed.saturatedWater = base::ParseNumber(*input.saturatedWater);
  return typed;
}

// The run that hands a batch the numbers beside the texts: the same texts
// as the window's steps give, each number what its whole text reads as,
// and the composition's total as the hint reads it. Beside the listed
// samples, ones whose results are longer than a field takes, which the
// chain reads cut but a results cell holds whole.
TEST(RunChain, GivesTheNumbersItsTextsReadAs) {
  std::vector<std::pair<const char*, ChainInput>> inputs;
  for (const ChainCase& c : Cases()) inputs.emplace_back(c.name, c.input);
  inputs.emplace_back("a huge capacity: water texts of many digits",
                      ChainInput{"2.65", "1.25", {"0", "5", "10", "20", "20", "20", "10", "10", "5"}, "987654321.123"});
  inputs.emplace_back("a tiny porosity and a huge capacity",
                      ChainInput{"2.6", "2.5999", {"10", "10", "10", "10", "10", "10", "10", "10", "20"}, "76543210.9"});
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    const calc::ChainRun run = RunChain(input, TypedNumbers(input));
    const ChainTexts texts = RunChain(input);
    EXPECT_EQ(MainTexts(run.texts), MainTexts(texts));
    ExpectReadAs(MainTexts(run.texts), MainNumbers(run.numbers));
    ASSERT_EQ(run.texts.poreWater.has_value(), input.saturatedWater.has_value());
    if (run.texts.poreWater) {
      EXPECT_EQ(PoreTexts(*run.texts.poreWater), PoreTexts(*texts.poreWater));
      ExpectReadAs(PoreTexts(*run.texts.poreWater), PoreNumbers(run.numbers.poreWater));
    }
    const calc::CompositionTotal total = calc::TotalOfComposition(calc::PositionPercents(input.classPercents));
    EXPECT_EQ(Bits(run.composition.total), Bits(total.total));
    EXPECT_EQ(run.composition.addsUp, total.addsUp);
  }
}

// ---------------------------------------------------------------- step by step

// A field's text as a press of 计算 reads it back.
std::string Field(std::string_view text) { return base::CutToBytes(text, calc::kFieldBytes); }
std::string LongField(std::string_view text) { return base::CutToBytes(text, calc::kLongFieldBytes); }

// The window's presses one by one, each step on the texts of the fields
// the one before it wrote, read back as the fields read them, and the
// structure found by the full scan of the grid: the way the chain's
// shortcuts (numbers kept beside their texts, the quick search) must not
// show.
ChainTexts PressedStepByStep(const ChainInput& input) {
  ChainTexts out;
  const std::optional<double> k = calc::PorosityStep(Field(input.particleDensity), Field(input.bulkDensity));
  if (!k) {
    out.refused = true;
    return out;
  }
  out.porosity = calc::PorosityText(*k);
  const auto combination = calc::CombinationTexts(calc::FindNearestCombination(calc::PorosityGrid(*k)));
  out.epsilon = combination[0];
  out.delta = combination[1];
  out.beta = combination[2];
  out.gamma = combination[3];
  const calc::CoefficientTexts coefficient =
      calc::CoefficientStep(Field(out.epsilon), Field(out.delta), Field(out.beta), Field(out.gamma));
  out.coefficientA = coefficient.coefficientA;
  out.kmax = coefficient.kmax;
  out.permeableShare = calc::PermeableShareStep(Field(out.kmax), Field(out.porosity));
  calc::ClassTexts medians{};
  calc::ClassTexts classes{};
  for (std::size_t i = 0; i < medians.size(); ++i) {
    medians[i] = Field(calc::kMedianStartTexts[i]);
    classes[i] = Field(input.classPercents[i]);
  }
  const calc::CompositionTexts composition = calc::CompositionStep(medians, classes, Field(out.permeableShare));
  out.compositionSum = composition.sum;
  out.permeability = calc::PermeabilityStep(LongField(out.porosity), LongField(out.coefficientA),
                                            LongField(out.compositionSum), LongField(out.permeableShare))
                         .text;
  if (input.saturatedWater) {
    calc::PoreWaterTexts& pore = out.poreWater.emplace();
    const std::string capacity = Field(*input.saturatedWater);
    const auto percentageOf = [&](const std::string& share) {
      return calc::PoreRowText(&calc::PoreSharePercentage, Field(share), Field(out.permeableShare));
    };
    const auto waterOf = [&](const std::string& percentage) {
      return calc::PoreRowText(&calc::PoreWaterAmount, capacity, Field(percentage));
    };
    const auto shareOf = [&](const std::array<int, 2>& pair) {
      return calc::PoreRowText(&calc::PoreShareSum, classes[static_cast<std::size_t>(pair[0])],
                               classes[static_cast<std::size_t>(pair[1])]);
    };
    pore.airShare = calc::PermeableSumText(composition.result.permeable);
    pore.airPercentage = percentageOf(pore.airShare);
    pore.gravityWater = waterOf(pore.airPercentage);
    pore.capillaryShare = shareOf(calc::kCapillaryClasses);
    pore.capillaryPercentage = percentageOf(pore.capillaryShare);
    pore.capillaryWater = waterOf(pore.capillaryPercentage);
    pore.ineffectiveShare = shareOf(calc::kIneffectiveClasses);
    pore.ineffectivePercentage = percentageOf(pore.ineffectiveShare);
    pore.ineffectiveWater = waterOf(pore.ineffectivePercentage);
  }
  return out;
}

// Random samples of each kind the chain must read alike, many of each.
struct SampleKind {
  const char* name;
  ChainInput (*make)(std::mt19937_64& random);
};

std::string Decimal(std::mt19937_64& random, double low, double high, int decimals) {
  const double value = std::uniform_real_distribution<double>(low, high)(random);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

int Digits(std::mt19937_64& random, int most) { return static_cast<int>(random() % static_cast<unsigned>(most + 1)); }

ChainInput LabSample(std::mt19937_64& random, int mostDecimals, double waterHigh) {
  ChainInput input;
  input.particleDensity = Decimal(random, 2.5, 2.8, 1 + Digits(random, mostDecimals));
  input.bulkDensity = Decimal(random, 0.9, 2.0, 1 + Digits(random, mostDecimals));
  for (std::string& percent : input.classPercents) {
    percent = random() % 4 == 0 ? "0" : Decimal(random, 0, 30, Digits(random, mostDecimals));
  }
  if (random() % 5 != 0) input.saturatedWater = Decimal(random, 10, waterHigh, Digits(random, mostDecimals));
  return input;
}

TEST(RunChain, GivesTheTextsOfTheWindowsPressesOneByOne) {
  const SampleKind kinds[] = {
      {"lab samples of a few decimals", [](std::mt19937_64& r) { return LabSample(r, 3, 60); }},
      {"texts longer than a field reads", [](std::mt19937_64& r) { return LabSample(r, 18, 60); }},
      {"huge capacities: water texts longer than a field",
       [](std::mt19937_64& r) { return LabSample(r, 4, 1e12); }},
      {"densities that nearly meet: tiny porosities, huge percentages",
       [](std::mt19937_64& r) {
         ChainInput input = LabSample(r, 4, 60);
         input.bulkDensity = input.particleDensity + std::to_string(r() % 9 + 1);
         input.particleDensity += "9";
         return input;
       }},
      {"characters beyond ASCII after the digits",
       [](std::mt19937_64& r) {
         ChainInput input = LabSample(r, 6, 60);
         input.particleDensity += "克";
         input.classPercents[r() % input.classPercents.size()] += "％0";
         if (input.saturatedWater) *input.saturatedWater += "千克";
         return input;
       }},
  };
  std::mt19937_64 random(2222);
  for (const SampleKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (int i = 0; i < 400; ++i) {
      const ChainInput input = kind.make(random);
      const ChainTexts expected = PressedStepByStep(input);
      const calc::ChainRun run = RunChain(input, TypedNumbers(input));
      const ChainTexts& texts = run.texts;
      ASSERT_EQ(texts.refused, expected.refused) << input.particleDensity << " " << input.bulkDensity;
      ASSERT_EQ(MainTexts(texts), MainTexts(expected)) << input.particleDensity << " " << input.bulkDensity;
      ASSERT_EQ(texts.poreWater.has_value(), expected.poreWater.has_value());
      if (texts.refused) continue;
      ExpectReadAs(MainTexts(texts), MainNumbers(run.numbers));
      if (texts.poreWater) {
        ASSERT_EQ(PoreTexts(*texts.poreWater), PoreTexts(*expected.poreWater));
        ExpectReadAs(PoreTexts(*texts.poreWater), PoreNumbers(run.numbers.poreWater));
      }
    }
  }
}

}  // namespace
