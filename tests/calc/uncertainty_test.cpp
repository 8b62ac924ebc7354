// The Monte Carlo uncertainty of a sample's results and the replicates of
// one input.
#include "calc/uncertainty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "calc/chain.h"
#include "calc/structure.h"

namespace {

using calc::ChainInput;
using calc::UncertaintyInput;
using calc::UncertaintyOutcome;
using calc::UncertaintyResults;

// Index of porosity in the results array. The tests below rely on it: the entry at 0 has to equal
// (1 − ρb/ρs)·100, and a measured porosity of 2 has to come back there.
constexpr std::size_t kPorosity = 0;

// The nine class percents add up to 100, so the densities are the part that differs between
// samples. They are passed as text, as the chain takes them.
ChainInput LabSample(const std::string& particle, const std::string& bulk) {
  return {particle, bulk, {"2", "5", "10", "20", "20", "18", "10", "10", "5"}, std::nullopt};
}

// The seed and the thread count keep their defaults here; a test that depends on either sets it on
// the returned input.
UncertaintyInput InputOf(const ChainInput& sample, double uParticle, double uBulk, double uClass,
                         std::size_t trials = 20000) {
  UncertaintyInput input;
  input.measured = sample;
  input.particleDensityUncertainty = uParticle;
  input.bulkDensityUncertainty = uBulk;
  input.classUncertainty = uClass;
  input.trials = trials;
  return input;
}

// Uses EXPECT and ADD_FAILURE because gtest's ASSERT macros need a function returning void. The
// empty value returned after a failure keeps the caller from dereferencing an empty optional.
UncertaintyResults ResultsOf(const UncertaintyInput& input) {
  const UncertaintyOutcome outcome = calc::RunUncertainty(input);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.error, "");
  if (!outcome.results) {
    ADD_FAILURE() << "no results";
    return {};
  }
  return *outcome.results;
}

// Takes printf's "%.9g" as the reference and compares character by character, so the choice
// between fixed and exponent form, dropped trailing zeros, the sign of zero, infinity and NaN all
// have to agree.
TEST(SignificantText, WritesAsPrintfWritesNineSignificantDigits) {
  std::vector<double> values = {1.35,   2.65,        0.1,         1e-5,        0.000123456789123, 52.123456789,
                                100.0,  123456789.5, 1234567890., 9.999999999, 0.0,               1.0 / 3.0,
                                1e-300, 5e-324,      2.5e+17,     99.99999995,
                                // ties and their neighbours at the ninth digit, powers of ten and
                                // the edges between fixed and exponent forms
                                12345678.25, 12345678.75, 1.25, 0.5, 999999999.5, 999999999.4, 1e9,
                                999999999.0, 1e-4, 0.99999999995e-4, 9.9999999949e-5, 1e-5,
                                0.000123456785, 1.5e-7, 123456789.0, 1.0000000005, 9.9999999950,
                                9.9999999949, 1e22, 1e23, 1e-22, 1e-23, -1.35, -0.0, 1e308,
                                std::numeric_limits<double>::infinity(), std::nan("")};
  // The double just below a power of ten rounds up to it at nine digits, so the carry adds a digit
  // and can change the form. The multiples 2.65 and 1.35 try ordinary digits at the same
  // magnitudes.
  for (int power = -30; power <= 30; ++power) {
    const double p = std::pow(10.0, power);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), 2.65 * p, 1.35 * p});
  }
  // A fixed seed repeats the engine's sequence, so a value that fails can be met again.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> percent(0, 100);
  std::uniform_real_distribution<double> exponent(-12, 12);
  for (int i = 0; i < 200000; ++i) {
    values.push_back(percent(random));
    // A uniform exponent spreads the values evenly over 24 decades, which reaches both the fixed
    // and the exponent form; percents alone would nearly all be fixed.
    values.push_back(std::pow(10.0, exponent(random)));
    // nine digits and a half, and the doubles either side of it
    const double half = (std::floor(percent(random) * 1e7) + 0.5) / 1e7;
    values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1.0)});
  }
  for (const double value : values) {
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.9g", value);
    // ASSERT stops at the first mismatch; with over a million values, EXPECT could flood the log.
    ASSERT_EQ(calc::SignificantText(value), printed) << value;
  }
}

// The expected values put quantile p at position p·(n − 1) of the sorted values and interpolate
// linearly. For five values and p = 0.025 the position is 0.1, giving 10 + 0.1·10 = 11; for p =
// 0.975 it is 3.9, giving 40 + 0.9·10 = 49. At p = 1 the position is the last value, with no next
// one to interpolate towards.
TEST(Quantile, InterpolatesBetweenOrderStatistics) {
  struct Case {
    const char* meaning;
    std::vector<double> sorted;
    double p;
    double expected;
  };
  const Case cases[] = {
      {"five values, the low end a tenth of the way up the first step", {10, 20, 30, 40, 50}, 0.025, 11},
      {"five values, the high end nine tenths of the way up the last step", {10, 20, 30, 40, 50}, 0.975, 49},
      {"five values, the median is the middle one", {10, 20, 30, 40, 50}, 0.5, 30},
      {"two values, the low end", {1, 3}, 0.025, 1.05},
      {"two values, the high end", {1, 3}, 0.975, 2.95},
      {"the lowest quantile is the least value", {1, 2, 4}, 0, 1},
      {"the highest quantile is the greatest value", {1, 2, 4}, 1, 4},
      {"one value is every quantile", {7}, 0.975, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    EXPECT_NEAR(calc::Quantile(c.sorted, c.p), c.expected, 1e-12);
  }
}

// The standard error of the mean and the stated uncertainty combine as a root sum of squares. A
// single value has no sample standard deviation, since the divisor n − 1 would be zero, so the
// stated uncertainty has to come back unchanged.
TEST(Replicates, GiveTheMeanAndItsUncertaintyBesideTheStatedOne) {
  // 1.25 1.31 1.28: mean 1.28, s = 0.03, s/√3 = 0.0173205; with 0.05
  // stated, √(0.0003 + 0.0025) = 0.0529150.
  struct Case {
    const char* meaning;
    const char* text;
    double stated;
    double value;
    double uncertainty;
    std::size_t count;
  };
  const Case cases[] = {
      {"three cores separated by blanks", "1.25 1.31 1.28", 0.05, 1.28, 0.052915026221291815, 3},
      {"commas, semicolons and extra blanks", " 1.25,1.31 ;  1.28 ", 0.05, 1.28, 0.052915026221291815, 3},
      {"full-width comma, semicolon and space", "1.25，1.31；1.28　", 0.05, 1.28, 0.052915026221291815, 3},
      {"no stated uncertainty leaves the mean's alone", "1.25 1.31 1.28", 0, 1.28, 0.017320508075688773, 3},
      {"one value keeps the stated uncertainty alone", "1.35", 0.05, 1.35, 0.05, 1},
      {"equal replicates add nothing to the stated one", "2.65 2.65", 0.02, 2.65, 0.02, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    const calc::Replicates replicates = calc::CombineReplicates(c.text, c.stated);
    EXPECT_EQ(replicates.error, "");
    EXPECT_NEAR(replicates.value, c.value, 1e-12);
    EXPECT_NEAR(replicates.uncertainty, c.uncertainty, 1e-12);
    EXPECT_EQ(replicates.count, c.count);
  }
}

// One bad token refuses the whole text, even when good numbers stand before it. The message has to
// quote the entire token, so “1.31g” and not just the “g”. Text made of separators alone has no
// token to quote, so a fragment of the message is looked for instead.
TEST(Replicates, RefuseABadTokenByName) {
  struct Case {
    const char* meaning;
    const char* text;
    const char* named;  // in the message
  };
  const Case cases[] = {
      {"a word among numbers", "1.25 abc 1.28", "“abc”"},
      {"a number with a unit", "1.25 1.31g", "“1.31g”"},
      {"two decimal marks", "1.2.5", "“1.2.5”"},
      {"not finite", "1.25 inf", "“inf”"},
      {"full-width digits", "1.25 １.３１", "“１.３１”"},
      {"nothing typed", "  ,; ", "没有"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    const calc::Replicates replicates = calc::CombineReplicates(c.text, 0.05);
    EXPECT_NE(replicates.error.find(c.named), std::string::npos) << replicates.error;
    // A refused text reports no replicates, not the number read before the bad token.
    EXPECT_EQ(replicates.count, 0u);
  }
}

// The mean of N(mu, sigma) given that it is positive.
double TruncatedMean(double mu, double sigma) {
  // The distance of the mean from the cut in standard deviations. With mu = 0.01 and sigma = 0.05
  // it is 0.2, the density is 0.391 and the part below zero 0.421, so the mean after the cut is
  // 0.01 + 0.05·0.391/0.579 = 0.0438.
  const double a = mu / sigma;
  const double density = std::exp(-a * a / 2) / std::sqrt(2 * M_PI);
  const double below = 0.5 * std::erfc(a / std::sqrt(2.0));  // P(X < 0)
  return mu + sigma * density / (1 - below);
}

// Places the densities close to a limit, so that many raw draws break the rule, and checks two
// things: each accepted trial keeps the rules, and the accepted draws still follow a normal
// distribution cut at the limit.
TEST(DrawTrial, KeepsThePairOrderedAndTheClassesNonNegativeWithTheirTotal) {
  struct Case {
    const char* meaning;
    calc::DrawModel model;
  };
  calc::DrawModel near;
  near.particleDensity = 2.0;
  // The gap of 0.001 is tiny beside the 0.054 standard deviation of the difference, so nearly half
  // of the raw pairs come out in the wrong order.
  near.bulkDensity = 1.999;
  near.classPercents = {2, 5, 10, 20, 20, 18, 10, 10, 5};
  calc::DrawModel nearZero = near;
  nearZero.particleDensity = 2.65;
  nearZero.bulkDensity = 0.01;
  calc::DrawModel emptyClasses = near;
  emptyClasses.classPercents = {0, 0, 0, 0, 49, 49, 0, 0, 0};  // a total of 98, kept as 98
  // About half of the raw draws for a class measured as 0 are negative. Drawing those again gives
  // each such class a mean near 4, so the seven of them lift the raw total to about 126 before it
  // is scaled back to 98.
  emptyClasses.classUncertainty = 5;
  const Case cases[] = {
      {"bulk density a hair below particle density", near},
      {"bulk density near zero", nearZero},
      {"empty classes with a wide uncertainty", emptyClasses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    double measuredTotal = 0;
    for (const double p : c.model.classPercents) measuredTotal += p;
    // The variable the pair's rule cuts: ρs − ρb near its edge, or ρb near zero.
    const bool cutAtZero = c.model.bulkDensity < 0.5;
    const double mu = cutAtZero ? c.model.bulkDensity : c.model.particleDensity - c.model.bulkDensity;
    // The difference of two independent normals is normal, with the root sum of squares of their
    // standard deviations.
    const double sigma = cutAtZero ? c.model.bulkDensityUncertainty
                                   : std::hypot(c.model.particleDensityUncertainty, c.model.bulkDensityUncertainty);
    double cutSum = 0;
    for (std::uint64_t trial = 0; trial < 20000; ++trial) {
      const std::optional<calc::TrialInput> drawn = calc::DrawTrial(c.model, 11, trial);
      ASSERT_TRUE(drawn.has_value());
      const calc::ChainInputNumbers& n = drawn->numbers;
      ASSERT_GT(n.bulkDensity, 0);
      ASSERT_LT(n.bulkDensity, n.particleDensity);
      cutSum += cutAtZero ? n.bulkDensity : n.particleDensity - n.bulkDensity;
      double total = 0;
      for (std::size_t i = 0; i < calc::kSizeClasses; ++i) {
        ASSERT_GE(n.classPercents[i], 0);
        // The numbers have to be exactly what the texts read as, not the unrounded draws;
        // otherwise a chain fed with numbers could differ from one fed with texts.
        ASSERT_EQ(base::ParseNumber(drawn->texts.classPercents[i]), n.classPercents[i]);
        total += n.classPercents[i];
      }
      // The classes are rounded to nine digits after scaling, so their sum can miss the total
      // slightly; the tolerance is relative to that total.
      ASSERT_NEAR(total, measuredTotal, 1e-7 * measuredTotal);
      ASSERT_EQ(base::ParseNumber(drawn->texts.bulkDensity), n.bulkDensity);
    }
    // Drawn again, not pushed to the edge: the mean of a normal cut at zero.
    EXPECT_NEAR(cutSum / 20000, TruncatedMean(mu, sigma), 0.002);
  }
}

// The generator as the header tells it, written again from its words, so
// that a Monte Carlo built elsewhere from them draws the same numbers.
class HeaderStream {
 public:
  // The start depends on the seed and the trial number alone, so a trial can be drawn without
  // drawing those before it, on whichever thread. Mix(0) is 0, so seed 0 with trial 0 starts from
  // zero; the increment in Uniform moves it on before the first output.
  HeaderStream(std::uint64_t seed, std::uint64_t trial) : state_(Mix(seed ^ Mix(trial))) {}
  // The Box–Muller transform, keeping the cosine half and dropping the sine one, so a normal uses
  // up two uniforms. The named variables fix which is drawn first; inside one expression the order
  // of the two calls would be unspecified, and the digits with it.
  double Normal() {
    const double u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
  }

 private:
  // Each step can be undone modulo 2^64, as the multipliers are odd, so different inputs give
  // different outputs. Unsigned arithmetic makes the wrap-around well defined.
  static std::uint64_t Mix(std::uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ULL;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return z;
  }
  double Uniform() {
    state_ += 0x9E3779B97F4A7C15ULL;
    // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2^53. Adding
    // a half keeps the result above zero, so the logarithm in Normal stays finite.
    return (static_cast<double>(Mix(state_) >> 11) + 0.5) / 9007199254740992.0;
  }
  std::uint64_t state_;
};

// Checks the order in which the stream is used up as well as the formulas: one normal more or less
// anywhere shifts all later draws of that trial. The literals 0.02, 0.05 and 1.0 are the model's
// default uncertainties, which this test leaves unset.
TEST(DrawTrial, DrawsWhatTheHeaderDescribes) {
  calc::DrawModel model;
  model.particleDensity = 2.65;
  model.bulkDensity = 2.60;  // near enough for the pair to be drawn again now and then
  model.classPercents = {2, 5, 10, 20, 20, 18, 10, 10, 5};
  std::size_t redrawn = 0;
  for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, calc::kDefaultSeed}) {
    for (std::uint64_t trial = 0; trial < 2000; ++trial) {
      HeaderStream stream(seed, trial);
      std::string particle;
      std::string bulk;
      // A refused pair is drawn again as a whole, particle density first. Keeping the good half
      // would use fewer normals and change the distribution.
      for (int attempt = 0;; ++attempt) {
        particle = calc::SignificantText(2.65 + 0.02 * stream.Normal());
        bulk = calc::SignificantText(2.60 + 0.05 * stream.Normal());
        // The rule is tested on the rounded values, so two densities that become equal at nine
        // digits are refused too.
        const double p = base::ParseNumber(particle);
        const double b = base::ParseNumber(bulk);
        if (b > 0 && b < p) break;
        // Counts trials whose first pair was refused, not the number of refusals.
        if (attempt == 0) ++redrawn;
      }
      std::array<double, calc::kSizeClasses> classes{};
      double drawnTotal = 0;
      for (std::size_t i = 0; i < calc::kSizeClasses; ++i) {
        // A negative class is drawn again alone; the classes before it keep their values.
        do {
          classes[i] = model.classPercents[i] + 1.0 * stream.Normal();
        } while (classes[i] < 0);
        drawnTotal += classes[i];
      }
      const std::optional<calc::TrialInput> drawn = calc::DrawTrial(model, seed, trial);
      ASSERT_TRUE(drawn.has_value());
      ASSERT_EQ(drawn->texts.particleDensity, particle);
      ASSERT_EQ(drawn->texts.bulkDensity, bulk);
      for (std::size_t i = 0; i < calc::kSizeClasses; ++i) {
        // The factor is worked out once from the unrounded total and rounding comes last. Dividing
        // first could change the last bit of a product and, now and then, its ninth digit.
        ASSERT_EQ(drawn->texts.classPercents[i], calc::SignificantText(classes[i] * (100 / drawnTotal)));
      }
    }
  }
  // Shows that the redraw path really ran. The gap of 0.05 is about 0.93 standard deviations, so
  // some 18 percent of the 6000 trials, around a thousand, should be redrawn at least once.
  EXPECT_GT(redrawn, 100u);
}

// The chain can parse the texts itself or take numbers already parsed. Both ways have to write the
// same result texts, or a trial would not stand for what the same typed input gives.
TEST(DrawTrial, GivesTheChainTheTextsItsNumbersReadAs) {
  calc::DrawModel model;
  model.particleDensity = 2.65;
  model.bulkDensity = 1.35;
  model.classPercents = {2, 5, 10, 20, 20, 18, 10, 10, 5};
  for (std::uint64_t trial = 0; trial < 300; ++trial) {
    const std::optional<calc::TrialInput> drawn = calc::DrawTrial(model, 3, trial);
    ASSERT_TRUE(drawn.has_value());
    const calc::ChainTexts fromTexts = calc::RunChain(drawn->texts);
    const calc::ChainTexts fromNumbers = calc::RunChain(drawn->texts, drawn->numbers).texts;
    EXPECT_EQ(fromNumbers.porosity, fromTexts.porosity);
    EXPECT_EQ(fromNumbers.epsilon, fromTexts.epsilon);
    EXPECT_EQ(fromNumbers.beta, fromTexts.beta);
    EXPECT_EQ(fromNumbers.coefficientA, fromTexts.coefficientA);
    EXPECT_EQ(fromNumbers.kmax, fromTexts.kmax);
    EXPECT_EQ(fromNumbers.permeableShare, fromTexts.permeableShare);
    EXPECT_EQ(fromNumbers.compositionSum, fromTexts.compositionSum);
    EXPECT_EQ(fromNumbers.permeability, fromTexts.permeability);
    // Nine digits fit in 14 characters in either form here, as in 0.000123456789 or
    // 1.23456789e-05.
    for (const std::string& text : drawn->texts.classPercents) EXPECT_LE(text.size(), 14u);
  }
}

TEST(RunUncertainty, PorosityFollowsTheFirstOrderLawForSmallUncertainties) {
  struct Case {
    const char* meaning;
    double particle;
    double bulk;
    double uParticle;
    double uBulk;
  };
  const Case cases[] = {
      {"the lab's defaults on a loam", 2.65, 1.35, 0.02, 0.05},
      {"particle density the only uncertain input", 2.70, 1.20, 0.03, 0},
      {"bulk density the only uncertain input", 2.60, 1.50, 0, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    const UncertaintyResults results =
        ResultsOf(InputOf(LabSample(calc::SignificantText(c.particle), calc::SignificantText(c.bulk)), c.uParticle,
                          c.uBulk, calc::kDefaultClassUncertainty));
    // The partial derivatives of (1 − ρb/ρs)·100, each times its uncertainty, combined as a root
    // sum of squares. For 2.65 and 1.35 with 0.02 and 0.05 the terms are 0.384 and 1.887, together
    // 1.926. The classes have no term, as porosity does not depend on them.
    const double first = std::hypot(100 / c.particle * c.uBulk, 100 * c.bulk / (c.particle * c.particle) * c.uParticle);
    const calc::ResultUncertainty& k = results.results[kPorosity];
    EXPECT_NEAR(k.value, (1 - c.bulk / c.particle) * 100, 5e-5);
    // The standard deviation of 20000 draws has a sampling error of about 0.5 percent, so 3
    // percent leaves room for the slight curvature of the law. The interval ends scatter more,
    // hence their wider tolerance.
    EXPECT_NEAR(k.uncertainty, first, 0.03 * first);
    EXPECT_NEAR(k.low, k.value - 1.96 * first, 0.1 * first);
    EXPECT_NEAR(k.high, k.value + 1.96 * first, 0.1 * first);
    EXPECT_EQ(results.leftOut, 0u);
  }
}

TEST(RunUncertainty, ZeroUncertaintyGivesTheValueAndNoWidth) {
  const ChainInput sample = LabSample("2.65", "1.35");
  const UncertaintyResults results = ResultsOf(InputOf(sample, 0, 0, 0, 3000));
  const calc::ChainRun measured = calc::RunChain(sample, {2.65, 1.35, {2, 5, 10, 20, 20, 18, 10, 10, 5}, 0});
  for (std::size_t q = 0; q < calc::kUncertainCount; ++q) {
    SCOPED_TRACE(calc::kUncertainQuantities[q].name);
    const calc::ResultUncertainty& r = results.results[q];
    // Compared exactly: the reported value is that of the measured sample, not an average of
    // draws. The table holds pointers to members, so one loop covers all the quantities.
    EXPECT_EQ(r.value, measured.numbers.*calc::kUncertainQuantities[q].number);
    // Exactly zero, so not even a rounding residue from averaging 3000 equal draws may remain.
    EXPECT_EQ(r.uncertainty, 0);
    EXPECT_EQ(r.low, r.value);
    EXPECT_EQ(r.high, r.value);
  }
  EXPECT_EQ(results.measured.share, 1.0);
  EXPECT_EQ(results.measured.combination.epsilon, static_cast<int>(measured.numbers.epsilon));
  // With all draws on one combination there is no second one to name.
  EXPECT_FALSE(results.runnerUp.has_value());
  EXPECT_EQ(results.permeabilityDraws.size(), 3000u);
}

// Compares with == and no tolerance. The draws are compared element by element, so they have to be
// stored in trial order, not in the order threads finish.
bool SameDigits(const UncertaintyResults& a, const UncertaintyResults& b) {
  for (std::size_t q = 0; q < calc::kUncertainCount; ++q) {
    const calc::ResultUncertainty& x = a.results[q];
    const calc::ResultUncertainty& y = b.results[q];
    if (x.value != y.value || x.mean != y.mean || x.uncertainty != y.uncertainty || x.low != y.low ||
        x.high != y.high) {
      return false;
    }
  }
  return a.measured.count == b.measured.count && a.permeabilityDraws == b.permeabilityDraws;
}

TEST(RunUncertainty, TheSameSeedGivesTheSameDigitsWhateverTheThreads) {
  UncertaintyInput input = InputOf(LabSample("2.65", "1.35"), 0.02, 0.05, 1.0, 10000);
  input.seed = 42;
  input.threads = 1;
  const UncertaintyResults one = ResultsOf(input);
  input.threads = 8;
  const UncertaintyResults eight = ResultsOf(input);
  EXPECT_TRUE(SameDigits(one, eight));
  EXPECT_EQ(eight.seed, 42u);
  EXPECT_EQ(eight.trials, 10000u);
  // Another seed has to change the digits; a run that ignored its seed would pass the thread
  // comparison above.
  input.seed = 43;
  const UncertaintyResults other = ResultsOf(input);
  EXPECT_FALSE(SameDigits(one, other));
  EXPECT_NE(one.results[calc::kPermeabilityQuantity].uncertainty,
            other.results[calc::kPermeabilityQuantity].uncertainty);
}

// A porosity halfway between the two combinations nearest to it, found by
// bisection on the combination search itself, and those two.
struct Boundary {
  double k = 0;
  calc::StructureCombination below;
  calc::StructureCombination above;
};
// Steps up from 50 until the combination changes, then halves the interval. Throughout, low gives
// the first combination and high a different one, so whatever high ends on lies directly across
// the boundary.
Boundary BoundaryBetweenTwoCombinations() {
  Boundary boundary;
  double low = 50.0;
  boundary.below = calc::NearestCombination(low);
  double high = low;
  while (calc::NearestCombination(high) == boundary.below) high += 0.001;
  // Sixty halvings of 0.001 go far below the spacing of doubles near 50, so low and high end as
  // neighbouring doubles; further rounds leave them unchanged.
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    (calc::NearestCombination(middle) == boundary.below ? low : high) = middle;
  }
  boundary.k = low;
  boundary.above = calc::NearestCombination(high);
  return boundary;
}

TEST(RunUncertainty, CombinationProbabilityFallsBetweenGridValues) {
  const Boundary boundary = BoundaryBetweenTwoCombinations();
  const double particle = 2.65;
  // Porosity solved for bulk density: a porosity of 50 would give 2.65·0.5 = 1.325. Rounding to
  // nine digits moves the porosity by at most about 2e-7, little beside the 4e-5 spread that the
  // tiny uncertainty causes.
  const std::string bulk = calc::SignificantText(particle * (1 - boundary.k / 100));
  struct Case {
    const char* meaning;
    double uBulk;
    double atMost;   // the measured combination's share
    double atLeast;  // the runner-up's
    bool neighbours; // the two are the combinations either side of the boundary
  };
  const Case cases[] = {
      {"a tiny uncertainty across the boundary splits the draws between its two sides", 1e-6, 0.8, 0.2, true},
      {"the lab's bulk density uncertainty spreads over many combinations", 0.05, 0.3, 0.001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    // Bulk density is the one uncertain input, so changes of combination come from porosity
    // crossing boundaries.
    const UncertaintyResults results = ResultsOf(InputOf(LabSample("2.65", bulk), 0, c.uBulk, 0, 10000));
    EXPECT_LT(results.measured.share, c.atMost);
    ASSERT_TRUE(results.runnerUp.has_value());
    EXPECT_GT(results.runnerUp->share, c.atLeast);
    EXPECT_FALSE(results.runnerUp->combination == results.measured.combination);
    if (c.neighbours) {
      // The rounded bulk density may fall on either side of the boundary, so the test accepts
      // either as measured and expects the other as runner-up.
      const bool measuredBelow = results.measured.combination == boundary.below;
      EXPECT_EQ(results.measured.combination, measuredBelow ? boundary.below : boundary.above);
      EXPECT_EQ(results.runnerUp->combination, measuredBelow ? boundary.above : boundary.below);
      // The two counts use up all the trials: none was left out and none reached a third
      // combination.
      EXPECT_EQ(results.measured.count + results.runnerUp->count, 10000u);
    }
  }
}

// A callback that returns false stops the run, and it must not be called again afterwards. The
// counters are plain variables, so the callbacks must not overlap, even with eight threads.
TEST(RunUncertainty, CancelGivesNoResults) {
  struct Case {
    const char* meaning;
    unsigned threads;
    int pollsAllowed;
  };
  const Case cases[] = {
      {"refused at the first poll on eight threads", 8, 0},
      {"refused at the third poll on one thread", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    UncertaintyInput input = InputOf(LabSample("2.65", "1.35"), 0.02, 0.05, 1.0, 200000);
    input.threads = c.threads;
    int polls = 0;
    std::size_t lastDone = 0;
    const UncertaintyOutcome outcome = calc::RunUncertainty(input, [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(total, 200000u);
      EXPECT_GT(done, lastDone);
      lastDone = done;
      // Allows the first pollsAllowed calls and refuses the next. With 2, the third call compares
      // 2 < 2, returns false and leaves polls at 3.
      return polls++ < c.pollsAllowed;
    });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.results.has_value());
    EXPECT_EQ(polls, c.pollsAllowed + 1);
    EXPECT_LT(lastDone, 200000u);
  }
}

// The last report has to give the full count, so a progress display ends at the total.
TEST(RunUncertainty, ProgressReachesEveryTrialOfARunLeftToFinish) {
  std::size_t lastDone = 0;
  const UncertaintyOutcome outcome =
      calc::RunUncertainty(InputOf(LabSample("2.65", "1.35"), 0.02, 0.05, 1.0, 10000), [&](std::size_t done, std::size_t) {
        lastDone = done;
        return true;
      });
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_TRUE(outcome.results.has_value());
  EXPECT_EQ(lastDone, 10000u);
}

// A refusal gives a message and no results, and is kept apart from a cancellation. The densities
// must satisfy 0 < ρb < ρs, equality included among the refusals, and a single trial is too few
// for a standard deviation with divisor M − 1.
TEST(RunUncertainty, RefusesInputsOutsideTheModel) {
  struct Case {
    const char* meaning;
    UncertaintyInput input;
  };
  ChainInput negativeClass = LabSample("2.65", "1.35");
  negativeClass.classPercents[3] = "-1";
  const Case cases[] = {
      {"bulk density above particle density", InputOf(LabSample("1.35", "2.65"), 0.02, 0.05, 1.0)},
      {"bulk density equal to particle density", InputOf(LabSample("2.65", "2.65"), 0.02, 0.05, 1.0)},
      {"no bulk density", InputOf(LabSample("2.65", "0"), 0.02, 0.05, 1.0)},
      {"a negative class", InputOf(negativeClass, 0.02, 0.05, 1.0)},
      {"a negative uncertainty", InputOf(LabSample("2.65", "1.35"), -0.02, 0.05, 1.0)},
      {"an uncertainty not finite", InputOf(LabSample("2.65", "1.35"), 0.02,
                                            std::numeric_limits<double>::infinity(), 1.0)},
      {"a single trial", InputOf(LabSample("2.65", "1.35"), 0.02, 0.05, 1.0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    const UncertaintyOutcome outcome = calc::RunUncertainty(c.input);
    EXPECT_FALSE(outcome.results.has_value());
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_NE(outcome.error, "");
  }
}

// Fills all the quantities with one value, so a summary can be worked out by hand. The combination
// is the one the tests pass as measured, so a trial counts towards it unless changed.
calc::TrialOutcome Trial(double value, bool kept = true) {
  calc::TrialOutcome trial;
  trial.values.fill(value);
  trial.combination = {40, 60, 20, 80};
  trial.kept = kept;
  return trial;
}

TEST(Summarize, LeavesOutTrialsNotFiniteAndCountsThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  calc::ChainNumbers measured;
  measured.porosity = 2;
  // 1, 2, 3 kept: mean 2, standard deviation 1 (divisor M − 1).
  const std::vector<calc::TrialOutcome> trials = {Trial(1), Trial(nan, false), Trial(2), Trial(3)};
  const UncertaintyOutcome outcome = calc::Summarize(measured, {40, 60, 20, 80}, trials, 5);
  ASSERT_TRUE(outcome.results.has_value());
  const UncertaintyResults& results = *outcome.results;
  // The total includes the trial left out, while the mean, the quantiles and the share use the
  // three kept.
  EXPECT_EQ(results.trials, 4u);
  EXPECT_EQ(results.leftOut, 1u);
  EXPECT_EQ(results.results[kPorosity].value, 2);
  EXPECT_DOUBLE_EQ(results.results[kPorosity].mean, 2);
  EXPECT_DOUBLE_EQ(results.results[kPorosity].uncertainty, 1);
  // Position 0.025·2 = 0.05 between 1 and 2 gives 1.05; at the other end, position 1.95 gives
  // 2.95.
  EXPECT_DOUBLE_EQ(results.results[kPorosity].low, 1.05);
  EXPECT_DOUBLE_EQ(results.results[kPorosity].high, 2.95);
  EXPECT_EQ(results.measured.count, 3u);
  EXPECT_EQ(results.measured.share, 1.0);
  // The kept draws stay in trial order, with no gap for the one left out.
  EXPECT_EQ(results.permeabilityDraws, (std::vector<double>{1, 2, 3}));

  // Two trials are given but one is kept, so the minimum of two applies after leaving out.
  const UncertaintyOutcome tooFew = calc::Summarize(measured, {40, 60, 20, 80}, {Trial(1), Trial(nan, false)}, 5);
  EXPECT_FALSE(tooFew.results.has_value());
  EXPECT_NE(tooFew.error, "");
}

TEST(Summarize, NamesTheRunnerUpFirstInGridOrderOnATie) {
  std::vector<calc::TrialOutcome> trials;
  const calc::StructureCombination measured{40, 60, 20, 80};
  const calc::StructureCombination laterInGrid{40, 60, 24, 76};
  const calc::StructureCombination earlierInGrid{38, 62, 90, 10};
  // The combination later in the grid comes first in the trials, so choosing the first one met
  // would name the wrong runner-up.
  for (const auto& [combination, count] :
       {std::pair{measured, 5}, std::pair{laterInGrid, 2}, std::pair{earlierInGrid, 2}}) {
    for (int i = 0; i < count; ++i) {
      trials.push_back(Trial(i));
      trials.back().combination = combination;
    }
  }
  const UncertaintyOutcome outcome = calc::Summarize({}, measured, trials, 1);
  ASSERT_TRUE(outcome.results.has_value());
  EXPECT_EQ(outcome.results->measured.count, 5u);
  EXPECT_NEAR(outcome.results->measured.share, 5.0 / 9, 1e-15);
  ASSERT_TRUE(outcome.results->runnerUp.has_value());
  EXPECT_EQ(outcome.results->runnerUp->combination, earlierInGrid);
  EXPECT_NEAR(outcome.results->runnerUp->share, 2.0 / 9, 1e-15);
}

// The bin width is the range divided by the number of bins, and a draw goes to the bin its
// distance from the least draw falls in. For 0 to 4 in two bins the width is 2; the draw 4 would
// land in a third bin, so it counts in the last. Equal draws give width 0 and go to the first bin,
// and no draws still give the requested number of empty bins.
TEST(BinDraws, PutsEveryDrawInOneBin) {
  struct Case {
    const char* meaning;
    std::vector<double> draws;
    std::size_t bins;
    double width;
    std::vector<std::size_t> counts;
  };
  const Case cases[] = {
      {"the greatest draw in the last bin", {0, 1, 2, 3, 4}, 2, 2, {2, 3}},
      {"draws on bin edges go up", {0, 1, 2, 3, 4}, 4, 1, {1, 1, 1, 2}},
      {"every draw the same", {7, 7, 7}, 3, 0, {3, 0, 0}},
      {"no draws", {}, 2, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meaning);
    const calc::Histogram histogram = calc::BinDraws(c.draws, c.bins);
    EXPECT_EQ(histogram.width, c.width);
    EXPECT_EQ(histogram.counts, c.counts);
  }
}

}  // namespace
