// Monte Carlo propagation of the inputs' uncertainty through the chain.
#include "calc/uncertainty.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <system_error>
#include <thread>

#include "base/number_text.h"

namespace calc {
namespace {

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Trial t's own stream, as the header describes it.
class TrialStream {
 public:
  TrialStream(std::uint64_t seed, std::uint64_t trial) : state_(Mix(seed ^ Mix(trial))) {}

  double Uniform() {
    state_ += 0x9E3779B97F4A7C15ULL;
    return (static_cast<double>(Mix(state_) >> 11) + 0.5) * 0x1p-53;
  }
  double Normal() {
    const double radius = std::sqrt(-2.0 * std::log(Uniform()));
    return radius * std::cos(6.283185307179586 * Uniform());
  }

 private:
  std::uint64_t state_;
};

// A drawn value as its "%.9g" text and the number the chain reads it as.
struct Written {
  std::string text;
  double number = 0;
};
Written Write(double value) {
  Written written{SignificantText(value), 0};
  written.number = base::ParseNumber(written.text);
  return written;
}

bool UncertaintyUsable(double u) { return std::isfinite(u) && u >= 0; }

// Why the measured inputs cannot be drawn around, or nothing.
std::string ModelError(const DrawModel& model, std::size_t trials) {
  if (!(model.bulkDensity > 0 && model.bulkDensity < model.particleDensity)) {
    return "土壤容重须大于0且小于土粒密度，无法计算不确定度。";
  }
  for (const double percent : model.classPercents) {
    if (!(percent >= 0 && std::isfinite(percent))) return "机械组成的百分数不能为负，无法计算不确定度。";
  }
  if (!UncertaintyUsable(model.particleDensityUncertainty) || !UncertaintyUsable(model.bulkDensityUncertainty) ||
      !UncertaintyUsable(model.classUncertainty)) {
    return "标准不确定度须为不小于0的数。";
  }
  if (trials < 2) return "抽样次数至少为2。";
  return {};
}

DrawModel ModelOf(const UncertaintyInput& input, const ChainInputNumbers& measured) {
  DrawModel model;
  model.particleDensity = measured.particleDensity;
  model.bulkDensity = measured.bulkDensity;
  model.classPercents = measured.classPercents;
  model.particleDensityUncertainty = input.particleDensityUncertainty;
  model.bulkDensityUncertainty = input.bulkDensityUncertainty;
  model.classUncertainty = input.classUncertainty;
  return model;
}

ChainInputNumbers NumbersOf(const ChainInput& input) {
  ChainInputNumbers numbers;
  numbers.particleDensity = base::ParseNumber(input.particleDensity);
  numbers.bulkDensity = base::ParseNumber(input.bulkDensity);
  for (std::size_t i = 0; i < kSizeClasses; ++i) numbers.classPercents[i] = base::ParseNumber(input.classPercents[i]);
  return numbers;
}

TrialOutcome OutcomeOf(const ChainRun& run) {
  TrialOutcome outcome;
  outcome.kept = !run.texts.refused;
  for (std::size_t q = 0; q < kUncertainCount; ++q) {
    outcome.values[q] = run.numbers.*kUncertainQuantities[q].number;
    outcome.kept = outcome.kept && std::isfinite(outcome.values[q]);
  }
  outcome.combination = {static_cast<int>(run.numbers.epsilon), static_cast<int>(run.numbers.delta),
                         static_cast<int>(run.numbers.beta), static_cast<int>(run.numbers.gamma)};
  return outcome;
}

TrialOutcome RunTrial(const DrawModel& model, std::uint64_t seed, std::uint64_t trial) {
  const std::optional<TrialInput> drawn = DrawTrial(model, seed, trial);
  if (!drawn) return {};
  return OutcomeOf(RunChain(drawn->texts, drawn->numbers));
}

// A combination's place in the grid: ε and β run 2..100 and 0..100 in steps of 2.
std::size_t CellOf(const StructureCombination& combination) {
  return static_cast<std::size_t>((combination.epsilon / 2 - 1) * kGridColumns + combination.beta / 2);
}
StructureCombination CombinationOfCell(std::size_t cell) {
  const int epsilon = 2 * (static_cast<int>(cell) / kGridColumns + 1);
  const int beta = 2 * (static_cast<int>(cell) % kGridColumns);
  return {epsilon, 100 - epsilon, beta, 100 - beta};
}

ResultUncertainty StatisticsOf(double value, std::vector<double>& draws) {
  ResultUncertainty result;
  result.value = value;
  // Reckoned from the first draw, so that equal draws give exactly their
  // value and no deviation.
  const double origin = draws.front();
  const double count = static_cast<double>(draws.size());
  double sum = 0;
  for (const double draw : draws) sum += draw - origin;
  const double offset = sum / count;
  result.mean = origin + offset;
  double squares = 0;
  for (const double draw : draws) squares += (draw - origin - offset) * (draw - origin - offset);
  // The sample standard deviation: divisor M − 1.
  result.uncertainty = std::sqrt(squares / (count - 1));
  std::sort(draws.begin(), draws.end());
  result.low = Quantile(draws, 0.025);
  result.high = Quantile(draws, 0.975);
  return result;
}

bool IsSeparator(char32_t c) {
  switch (c) {
    case U' ': case U'\t': case U'\n': case U'\r': case U',': case U';':
    case U'\u3000': case U'\uFF0C': case U'\uFF1B': case U'\u3001':
      return true;
    default:
      return false;
  }
}

// The code point at `at` of UTF-8 text and its length in bytes; a byte
// that does not start a separator is taken alone, as part of a token.
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (byte(at) >= 0xE0 && byte(at) < 0xF0 && at + 2 < text.size()) {
    return {static_cast<char32_t>(((byte(at) & 0x0F) << 12) | ((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F)),
            3};
  }
  return {static_cast<char32_t>(byte(at)), 1};
}

std::vector<std::string_view> TokensOf(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto [c, length] = CodePointAt(text, at);
    if (IsSeparator(c)) {
      if (at > start) tokens.push_back(text.substr(start, at - start));
      start = at + length;
    }
    at += length;
  }
  if (at > start) tokens.push_back(text.substr(start));
  return tokens;
}

std::optional<double> FiniteNumber(std::string_view token) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

// x · 10^(8 − exponent), which the powers up to 10^22 give with one rounding.
std::optional<double> ScaledToNineDigits(double x, int exponent) {
  const int shift = 8 - exponent;
  if (shift > kLargestExactPower || shift < -kLargestExactPower) return std::nullopt;
  return shift >= 0 ? x * kPowersOfTen[shift] : x / kPowersOfTen[-shift];
}

// "%.9g" of a positive finite x from its nine digits, rounded in double
// precision: that one rounding moves the scaled value by less than 2^-23,
// so where it lies farther than 10^-5 from a half the rounding is the
// exact value's, as printf's is. Nothing elsewhere.
std::optional<std::string> QuickSignificantText(double x) {
  int exponent = static_cast<int>(std::floor(std::log10(x)));
  std::optional<double> scaled = ScaledToNineDigits(x, exponent);
  if (scaled && *scaled < 1e8) scaled = ScaledToNineDigits(x, --exponent);
  if (scaled && *scaled >= 1e9) scaled = ScaledToNineDigits(x, ++exponent);
  if (!scaled || *scaled < 1e8 || *scaled >= 1e9) return std::nullopt;
  const double whole = std::floor(*scaled);
  if (std::fabs(*scaled - whole - 0.5) < 1e-5) return std::nullopt;
  auto digits = static_cast<std::uint64_t>(whole) + (*scaled - whole > 0.5 ? 1 : 0);
  if (digits == 1000000000) {
    digits = 100000000;
    ++exponent;
  }
  char nine[9];
  for (int i = 8; i >= 0; --i, digits /= 10) nine[i] = static_cast<char>('0' + digits % 10);
  int kept = 9;  // the digits left once trailing zeros go, as %g drops them
  while (kept > 1 && nine[kept - 1] == '0') --kept;
  std::string text;
  if (exponent >= -4 && exponent < 9) {
    if (exponent >= 0) {
      text.append(nine, static_cast<std::size_t>(exponent + 1));
      if (kept > exponent + 1) text.append(".").append(nine + exponent + 1, static_cast<std::size_t>(kept - exponent - 1));
    } else {
      text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(nine, static_cast<std::size_t>(kept));
    }
    return text;
  }
  text.push_back(nine[0]);
  if (kept > 1) text.append(".").append(nine + 1, static_cast<std::size_t>(kept - 1));
  text.append(exponent < 0 ? "e-" : "e+");
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) text.push_back('0');
  text.append(std::to_string(magnitude));
  return text;
}

}  // namespace

std::string SignificantText(double value) {
  if (std::isfinite(value) && value > 0) {
    if (std::optional<std::string> quick = QuickSignificantText(value)) return *std::move(quick);
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
  return std::string(buffer, result.ptr);
}

Replicates CombineReplicates(std::string_view text, double statedUncertainty) {
  Replicates replicates;
  std::vector<double> values;
  for (const std::string_view token : TokensOf(text)) {
    const std::optional<double> value = FiniteNumber(token);
    if (!value) {
      replicates.error = "“" + std::string(token) + "”不是数值。";
      return replicates;
    }
    values.push_back(*value);
  }
  if (values.empty()) {
    replicates.error = "没有输入数值。";
    return replicates;
  }
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (const double value : values) sum += value;
  const double mean = sum / n;
  double squares = 0;
  for (const double value : values) squares += (value - mean) * (value - mean);
  // s²/n: the variance of the mean, s with divisor n − 1; none for one value.
  const double meanVariance = values.size() > 1 ? squares / (n - 1) / n : 0;
  replicates.value = mean;
  replicates.uncertainty = std::sqrt(meanVariance + statedUncertainty * statedUncertainty);
  replicates.count = values.size();
  return replicates;
}

std::optional<TrialInput> DrawTrial(const DrawModel& model, std::uint64_t seed, std::uint64_t trial) {
  TrialStream stream(seed, trial);
  TrialInput input;
  bool pairMet = false;
  for (int attempt = 0; attempt < kMostRedraws && !pairMet; ++attempt) {
    // Both drawn before either is checked, so that the stream's order is fixed.
    const double particle = model.particleDensity + model.particleDensityUncertainty * stream.Normal();
    const double bulk = model.bulkDensity + model.bulkDensityUncertainty * stream.Normal();
    Written particleText = Write(particle);
    Written bulkText = Write(bulk);
    pairMet = bulkText.number > 0 && bulkText.number < particleText.number;
    input.texts.particleDensity = std::move(particleText.text);
    input.texts.bulkDensity = std::move(bulkText.text);
    input.numbers.particleDensity = particleText.number;
    input.numbers.bulkDensity = bulkText.number;
  }
  if (!pairMet) return std::nullopt;

  std::array<double, kSizeClasses> drawn{};
  double measuredTotal = 0;
  double drawnTotal = 0;
  for (std::size_t i = 0; i < kSizeClasses; ++i) {
    double value = -1;
    for (int attempt = 0; attempt < kMostRedraws && value < 0; ++attempt) {
      value = model.classPercents[i] + model.classUncertainty * stream.Normal();
    }
    if (value < 0) return std::nullopt;
    drawn[i] = value;
    measuredTotal += model.classPercents[i];
    drawnTotal += value;
  }
  // Nine zeros drawn cannot be scaled; they stay zeros.
  const double scale = drawnTotal > 0 ? measuredTotal / drawnTotal : 1.0;
  for (std::size_t i = 0; i < kSizeClasses; ++i) {
    Written written = Write(drawn[i] * scale);
    input.texts.classPercents[i] = std::move(written.text);
    input.numbers.classPercents[i] = written.number;
  }
  return input;
}

double Quantile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const double below = std::floor(h);
  const std::size_t at = static_cast<std::size_t>(below);
  if (at + 1 >= sorted.size()) return sorted.back();
  return sorted[at] + (h - below) * (sorted[at + 1] - sorted[at]);
}

UncertaintyOutcome Summarize(const ChainNumbers& measured, const StructureCombination& measuredCombination,
                             const std::vector<TrialOutcome>& trials, std::uint64_t seed) {
  UncertaintyOutcome outcome;
  UncertaintyResults results;
  results.trials = trials.size();
  results.seed = seed;
  std::array<std::vector<double>, kUncertainCount> draws;
  std::vector<std::size_t> cellCounts(static_cast<std::size_t>(kGridRows * kGridColumns), 0);
  for (const TrialOutcome& trial : trials) {
    if (!trial.kept) {
      ++results.leftOut;
      continue;
    }
    for (std::size_t q = 0; q < kUncertainCount; ++q) draws[q].push_back(trial.values[q]);
    ++cellCounts[CellOf(trial.combination)];
  }
  const std::size_t kept = trials.size() - results.leftOut;
  if (kept < 2) {
    outcome.error = "有效的抽样不足两次，无法计算不确定度。";
    return outcome;
  }
  results.permeabilityDraws = draws[kPermeabilityQuantity];
  for (std::size_t q = 0; q < kUncertainCount; ++q) {
    results.results[q] = StatisticsOf(measured.*kUncertainQuantities[q].number, draws[q]);
  }
  const auto shareOf = [&](std::size_t cell) {
    return CombinationShare{CombinationOfCell(cell), cellCounts[cell],
                            static_cast<double>(cellCounts[cell]) / static_cast<double>(kept)};
  };
  const std::size_t measuredCell = CellOf(measuredCombination);
  results.measured = shareOf(measuredCell);
  std::optional<std::size_t> runnerUp;
  for (std::size_t cell = 0; cell < cellCounts.size(); ++cell) {
    if (cell == measuredCell || cellCounts[cell] == 0) continue;
    if (!runnerUp || cellCounts[cell] > cellCounts[*runnerUp]) runnerUp = cell;
  }
  if (runnerUp) results.runnerUp = shareOf(*runnerUp);
  outcome.results = std::move(results);
  return outcome;
}

UncertaintyOutcome RunUncertainty(const UncertaintyInput& input, const UncertaintyProgress& progress) {
  ChainInput measuredInput = input.measured;
  measuredInput.saturatedWater.reset();
  const ChainInputNumbers measuredNumbers = NumbersOf(measuredInput);
  const DrawModel model = ModelOf(input, measuredNumbers);
  UncertaintyOutcome outcome;
  outcome.error = ModelError(model, input.trials);
  if (!outcome.error.empty()) return outcome;
  const ChainRun measured = RunChain(measuredInput, measuredNumbers);
  if (measured.texts.refused) {
    outcome.error = "土壤容重须大于0且小于土粒密度，无法计算不确定度。";
    return outcome;
  }

  // Blocks of trials are taken in any order by any thread; each trial's
  // outcome has its own place, so that the summary reads them in trial order.
  std::vector<TrialOutcome> trials(input.trials);
  const std::size_t blocks = (input.trials + kProgressBlock - 1) / kProgressBlock;
  std::atomic<std::size_t> nextBlock{0};
  std::atomic<std::size_t> done{0};
  std::atomic<bool> stop{false};
  // Runs the next block; false when none is left or the run was stopped.
  const auto runBlock = [&]() {
    if (stop.load(std::memory_order_relaxed)) return false;
    const std::size_t block = nextBlock.fetch_add(1, std::memory_order_relaxed);
    if (block >= blocks) return false;
    const std::size_t end = std::min(input.trials, (block + 1) * kProgressBlock);
    for (std::size_t t = block * kProgressBlock; t < end; ++t) trials[t] = RunTrial(model, input.seed, t);
    done.fetch_add(end - block * kProgressBlock, std::memory_order_relaxed);
    return true;
  };
  std::vector<std::thread> workers;
  const unsigned threads = std::max(1u, input.threads);
  for (unsigned i = 1; i < threads; ++i) {
    workers.emplace_back([&]() {
      while (runBlock()) {
      }
    });
  }
  while (runBlock()) {
    if (progress && !progress(done.load(std::memory_order_relaxed), input.trials)) stop = true;
  }
  for (std::thread& worker : workers) worker.join();
  if (stop) {
    outcome.cancelled = true;
    return outcome;
  }
  return Summarize(measured.numbers, OutcomeOf(measured).combination, trials, input.seed);
}

Histogram BinDraws(const std::vector<double>& draws, std::size_t bins) {
  Histogram histogram;
  histogram.counts.assign(bins, 0);
  if (draws.empty() || bins == 0) return histogram;
  const auto [least, greatest] = std::minmax_element(draws.begin(), draws.end());
  histogram.low = *least;
  histogram.width = (*greatest - *least) / static_cast<double>(bins);
  for (const double draw : draws) {
    std::size_t bin = 0;
    if (histogram.width > 0) {
      bin = std::min(bins - 1, static_cast<std::size_t>((draw - histogram.low) / histogram.width));
    }
    ++histogram.counts[bin];
  }
  return histogram;
}

}  // namespace calc
