// Times the calculator chain per sample in this process: the chain and the
// texture of every bench sample, as a batch computes a sample, without
// reading the samples file or writing results.
//
//   quorvel_bench_chain [samples] [rounds]   (default 10000 samples, 9 rounds)
//       prints the time per sample, min/median/max over the rounds
//   quorvel_bench_chain once [samples]
//       one pass over the samples, for
//       valgrind --tool=callgrind --toggle-collect='*ChainPass*'
//
// The samples are bench/bench_samples.h's, the same every run. The inputs'
// numbers are read before the pass, as the batch reads them while it
// checks a row. Asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_text.h"
#include "bench/bench_samples.h"
#include "bench/bench_stats.h"
#include "calc/chain.h"
#include "calc/composition.h"
#include "calc/texture.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  calc::ChainInput input;
  calc::ChainInputNumbers numbers;
  calc::ClassPercents percents{};  // fine to coarse, as the texture takes them
};

// Columns: name, particle density, bulk density, the nine classes coarse
// to fine, saturated water.
std::vector<Sample> SamplesOf(const std::string& csv) {
  std::vector<Sample> samples;
  for (const std::vector<std::string_view>& cells : SampleLines(csv)) {
    Sample sample;
    sample.input.particleDensity = cells[1];
    sample.input.bulkDensity = cells[2];
    for (std::size_t i = 0; i < calc::kSizeClasses; ++i) sample.input.classPercents[i] = cells[3 + i];
    sample.input.saturatedWater = std::string(cells[12]);
    sample.numbers.particleDensity = base::ParseNumber(cells[1]);
    sample.numbers.bulkDensity = base::ParseNumber(cells[2]);
    for (std::size_t i = 0; i < calc::kSizeClasses; ++i) {
      sample.numbers.classPercents[i] = base::ParseNumber(cells[3 + i]);
      sample.percents[calc::kSizeClasses - 1 - i] = sample.numbers.classPercents[i];
    }
    sample.numbers.saturatedWater = base::ParseNumber(cells[12]);
    samples.push_back(std::move(sample));
  }
  return samples;
}

// Every sample's chain, texture and composition hint; the bytes of a few
// of their texts, so that nothing is left uncomputed.
__attribute__((noinline)) std::size_t ChainPass(const std::vector<Sample>& samples) {
  std::size_t bytes = 0;
  for (const Sample& sample : samples) {
    const calc::ChainRun run = calc::RunChain(sample.input, sample.numbers);
    const calc::SampleTexture texture = calc::SampleTextureOfPercents(sample.percents);
    const std::string hint = calc::CompositionHint(run.composition) + texture.hint;
    bytes += run.texts.permeability.size() + run.texts.poreWater->ineffectiveWater.size() + texture.usda.size() +
             texture.figures.cc.size() + hint.size();
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const bool once = argc > 1 && std::strcmp(argv[1], "once") == 0;
  const int first = once ? 2 : 1;
  const std::size_t count = argc > first ? std::strtoul(argv[first], nullptr, 10) : 10000;
  const int rounds = once ? 1 : (argc > 2 ? std::atoi(argv[2]) : 9);
  if (count == 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: quorvel_bench_chain [samples] [rounds] | once [samples]\n");
    return 1;
  }
  const std::vector<Sample> samples = SamplesOf(SamplesCsv(count));
  if (once) {
    std::printf("%zu samples, %zu bytes of texts\n", samples.size(), ChainPass(samples));
    return 0;
  }
  std::vector<double> nsPerSample;
  std::size_t bytes = 0;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the caches
    const Clock::time_point start = Clock::now();
    bytes = ChainPass(samples);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (round > 0) nsPerSample.push_back(ns / static_cast<double>(samples.size()));
  }
  std::printf("%zu samples, %d rounds, %zu bytes of texts a round\n", samples.size(), rounds, bytes);
  std::printf("chain and texture per sample: %.0f / %.0f / %.0f ns (min / median / max)\n",
              *std::min_element(nsPerSample.begin(), nsPerSample.end()), Median(nsPerSample),
              *std::max_element(nsPerSample.begin(), nsPerSample.end()));
  return 0;
}
