// Times a batch with the Monte Carlo uncertainty in this process, from the
// samples file to the CSV results: a small batch on one thread beside the
// same on every core, then the whole batch on every core.
//
//   quorvel_bench_batch_uncertainty [samples] [trials]
//       (default 1000 samples of 100000 trials; the small batch is four
//       samples a core)
//
// The samples are bench/bench_samples.h's, the same every run. Prints a
// table: each case's seconds, its seconds per sample, its speed-up over
// one thread, and the process's peak memory after it (its largest
// resident set so far); asserts nothing.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batch_run.h"
#include "batch/side_by_side.h"
#include "bench/bench_samples.h"
#include "tests/support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double PeakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes on Linux
}

// One batch of the first `count` samples on `threads` threads; its seconds.
double TimeBatch(const ScratchDir& dir, std::size_t count, std::size_t trials, unsigned threads) {
  const std::filesystem::path samples = dir.Path() / ("samples-" + std::to_string(count) + ".csv");
  std::ofstream(samples, std::ios::binary) << SamplesCsv(count);
  batch::BatchOptions options;
  options.samples = samples;
  options.results = dir.Path() / "results.csv";
  options.force = true;
  options.uncertainty = batch::BatchUncertainty{trials, calc::kDefaultSeed};
  options.threads = threads;
  std::ostringstream summary;
  const Clock::time_point start = Clock::now();
  if (batch::RunBatchCommand(options, summary) != 0) {
    std::fprintf(stderr, "quorvel_bench_batch_uncertainty: %s", summary.str().c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const std::size_t trials = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : calc::kDefaultTrials;
  if (count == 0 || trials < 2) {
    std::fprintf(stderr, "usage: quorvel_bench_batch_uncertainty [samples] [trials]\n");
    return 1;
  }
  const auto cores = static_cast<unsigned>(batch::UsableCores());
  const std::size_t small = std::min<std::size_t>(count, 4 * cores);
  const ScratchDir dir("quorvel-bench-batch-uncertainty");
  std::printf("%zu trials a sample, %u cores\n", trials, cores);
  std::printf("%-8s %-8s %10s %12s %9s %10s\n", "samples", "threads", "seconds", "s/sample", "speed-up", "peak MiB");
  const double one = TimeBatch(dir, small, trials, 1);
  std::printf("%-8zu %-8u %10.2f %12.4f %9.2f %10.1f\n", small, 1u, one, one / static_cast<double>(small), 1.0,
              PeakMiB());
  const double all = TimeBatch(dir, small, trials, cores);
  std::printf("%-8zu %-8u %10.2f %12.4f %9.2f %10.1f\n", small, cores, all, all / static_cast<double>(small),
              one / all, PeakMiB());
  const double whole = TimeBatch(dir, count, trials, cores);
  std::printf("%-8zu %-8u %10.2f %12.4f %9.2f %10.1f\n", count, cores, whole, whole / static_cast<double>(count),
              one / static_cast<double>(small) * static_cast<double>(count) / whole, PeakMiB());
  return 0;
}
