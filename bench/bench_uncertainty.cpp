// Times the Monte Carlo uncertainty of one sample in this process: M trials
// on one thread, and on every core, for a few bench samples.
//
//   quorvel_bench_uncertainty [trials] [rounds]   (default 100000 trials, 5 rounds)
//       prints a table: seconds per run, min/median/max over the rounds
//   quorvel_bench_uncertainty once [trials]
//       one run on one thread, for
//       valgrind --tool=callgrind --toggle-collect='*UncertaintyPass*'
//
// The samples are bench/bench_samples.h's first ones, the same every run.
// Asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_samples.h"
#include "bench/bench_stats.h"
#include "calc/uncertainty.h"

namespace {

using Clock = std::chrono::steady_clock;

// Columns: name, particle density, bulk density, the nine classes coarse
// to fine, saturated water (not used here).
std::vector<calc::ChainInput> SamplesOf(const std::string& csv) {
  std::vector<calc::ChainInput> samples;
  for (const std::vector<std::string_view>& cells : SampleLines(csv)) {
    calc::ChainInput input;
    input.particleDensity = cells[1];
    input.bulkDensity = cells[2];
    for (std::size_t i = 0; i < calc::kSizeClasses; ++i) input.classPercents[i] = cells[3 + i];
    samples.push_back(std::move(input));
  }
  return samples;
}

__attribute__((noinline)) double UncertaintyPass(const calc::ChainInput& sample, std::size_t trials,
                                                 unsigned threads) {
  calc::UncertaintyInput input;
  input.measured = sample;
  input.trials = trials;
  input.threads = threads;
  const calc::UncertaintyOutcome outcome = calc::RunUncertainty(input);
  if (!outcome.results) {
    std::fprintf(stderr, "no results: %s\n", outcome.error.c_str());
    std::exit(1);
  }
  return outcome.results->results[calc::kPermeabilityQuantity].uncertainty;
}

}  // namespace

int main(int argc, char** argv) {
  const bool once = argc > 1 && std::strcmp(argv[1], "once") == 0;
  const int first = once ? 2 : 1;
  const std::size_t trials = argc > first ? std::strtoul(argv[first], nullptr, 10) : calc::kDefaultTrials;
  const int rounds = once ? 1 : (argc > 2 ? std::atoi(argv[2]) : 5);
  if (trials < 2 || rounds <= 0) {
    std::fprintf(stderr, "usage: quorvel_bench_uncertainty [trials] [rounds] | once [trials]\n");
    return 1;
  }
  const std::vector<calc::ChainInput> samples = SamplesOf(SamplesCsv(3));
  if (once) {
    std::printf("%zu trials, u(u) = %.6g\n", trials, UncertaintyPass(samples[0], trials, 1));
    return 0;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("%zu trials a run, %d rounds; seconds per run (min / median / max)\n", trials, rounds);
  std::printf("%-8s %-8s %8s %8s %8s %12s\n", "sample", "threads", "min", "median", "max", "u(u)");
  for (std::size_t s = 0; s < samples.size(); ++s) {
    for (const unsigned threads : {1u, cores}) {
      std::vector<double> seconds;
      double u = 0;
      for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        u = UncertaintyPass(samples[s], trials, threads);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      }
      std::printf("S%06zu  %-8u %8.3f %8.3f %8.3f %12.6g\n", s, threads,
                  *std::min_element(seconds.begin(), seconds.end()), Median(seconds),
                  *std::max_element(seconds.begin(), seconds.end()), u);
    }
  }
  return 0;
}
