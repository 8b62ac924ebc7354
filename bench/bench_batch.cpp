// Times a batch of samples: the whole `quorvel --batch` process, pinned to
// one core, from fork to exit, for a workbook and for a CSV results file,
// each beside its floor measured in the same round just before it: a
// process that reads the samples file and writes a file of the results'
// size atomically (quorvel_bench_floor). Then, in this process, the three
// phases of the same batch (reading the samples, running the chain on
// each, writing the results), and what the texture classes and grading
// figures cost of them: the texture of every sample computed alone, as the
// batch computes it, and the results written again with the texture's
// cells left empty, in turns with the full ones.
//
//   quorvel_bench_batch [samples] [rounds] [quorvel]
//       (default 10000 samples, 5 rounds, the quorvel built beside it)
//   quorvel_bench_batch once [samples] [xls|csv]
//       the in-process phases once, writing one form (.xls unless told), for
//       valgrind --tool=callgrind --toggle-collect='*Phase*'
//
// The samples are random but the same every run (a fixed seed): densities
// of lab soils, nine class percentages adding up to 100, a saturated water
// capacity. Every round writes new files in a fresh directory. Prints
// tables: each case's time and its ratio to the floor of its round
// (min/median/max), its peak memory (the process's largest resident set)
// beside the results file's size, and the phases' median and slowest
// round, with the texture's share; asserts nothing.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "bench/bench_samples.h"
#include "bench/bench_stats.h"
#include "calc/texture.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "quorvel_bench_batch: %s\n", why.c_str());
  std::exit(1);
}

struct Times {
  double wallMs = 0;
  double cpuMs = 0;     // user and system time of the process
  double peakMiB = 0;   // its largest resident set
};

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// One whole process on CPU 0, in its own directory.
Times RunProcess(const fs::path& dir, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(125);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) Die("wait failed");
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("quorvel --batch ended with status " + std::to_string(WEXITSTATUS(status)));
  }
  return {wall, Ms(usage.ru_utime) + Ms(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024};
}

double TimeMs(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void PrintRow(const char* what, const std::vector<double>& ms) {
  std::printf("| %-40s | %10.1f | %10.1f |\n", what, Median(ms),
              *std::max_element(ms.begin(), ms.end()));
}

double Min(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double Max(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// The results forms the phases write, in the order of Phases::writeMs.
constexpr const char* kForms[] = {".xls", ".csv"};
constexpr std::size_t kFormCount = std::size(kForms);

struct Phases {
  double readMs = 0;
  double computeMs = 0;
  double textureMs = 0;  // of computeMs: the texture of every sample alone
  double writeMs[kFormCount] = {};
  double writeWithoutTextureMs[kFormCount] = {};  // the texture's cells left empty
};

// The phases, each a function of its own so that a profiler can count it
// (noipa: two of the same code are not folded into one).
__attribute__((noinline)) std::vector<batch::SampleResult> PhaseComputeEverySample(const batch::SampleTable& table) {
  std::vector<batch::SampleResult> computed;
  for (const batch::SampleRow& row : table.rows) {
    computed.push_back(batch::ComputeSample(table, row, calc::kDefaultSoilType));
  }
  return computed;
}

// The texture as ComputeSample makes it, from the class percentages the
// results kept as numbers (the bench's texts fit a field, so that they are
// what the batch reads), made and let go as the batch does.
__attribute__((noinline)) std::size_t PhaseTextureOfEverySample(const std::vector<calc::ClassPercents>& percents) {
  std::size_t bytes = 0;
  for (const calc::ClassPercents& p : percents) {
    const calc::TextureReading texture = calc::TextureReadingOf(p, calc::kDefaultSoilType);
    bytes += texture.usda.size() + texture.figures.cc.size() + texture.hint.grading.size();
  }
  return bytes;
}

__attribute__((noipa)) void PhaseWriteWithTexture(const fs::path& results, const batch::SampleTable& table,
                                                     const std::vector<batch::SampleResult>& computed) {
  batch::WriteResults(results, table, computed);
}
__attribute__((noipa)) void PhaseWriteWithoutTexture(const fs::path& results, const batch::SampleTable& table,
                                                        const std::vector<batch::SampleResult>& emptied) {
  batch::WriteResults(results, table, emptied);
}

std::vector<calc::ClassPercents> ClassPercentsOf(const std::vector<batch::SampleResult>& computed) {
  std::vector<calc::ClassPercents> percents;
  for (const batch::SampleResult& result : computed) {
    calc::ClassPercents p{};
    for (std::size_t i = 0; i < calc::kSizeClasses; ++i) {
      p[calc::kSizeClasses - 1 - i] = result.inputNumbers[batch::kFirstClass + i];
    }
    percents.push_back(p);
  }
  return percents;
}

// The phases in this process, into `dir`, writing the forms asked for.
Phases PhasesOf(const fs::path& samples, const fs::path& dir, const std::vector<std::size_t>& forms) {
  Phases phases;
  batch::SampleTable table;
  phases.readMs = TimeMs([&] { table = batch::ReadSamples(samples); });
  std::vector<batch::SampleResult> computed;
  phases.computeMs = TimeMs([&] { computed = PhaseComputeEverySample(table); });
  const std::vector<calc::ClassPercents> percents = ClassPercentsOf(computed);
  std::size_t bytes = 0;
  phases.textureMs = TimeMs([&] { bytes = PhaseTextureOfEverySample(percents); });
  if (bytes == 0) Die("the texture made no text");
  std::vector<batch::SampleResult> emptied = computed;
  for (batch::SampleResult& result : emptied) result.texture = {};
  for (const std::size_t f : forms) {
    const fs::path with = dir / (std::string("in-process") + kForms[f]);
    const fs::path without = dir / (std::string("in-process-no-texture") + kForms[f]);
    phases.writeMs[f] = TimeMs([&] { PhaseWriteWithTexture(with, table, computed); });
    phases.writeWithoutTextureMs[f] = TimeMs([&] { PhaseWriteWithoutTexture(without, table, emptied); });
  }
  return phases;
}

// What the texture adds to a batch that writes form f, in % of the batch
// without it: its computing and what its cells add to the writing.
double TextureSharePercent(const Phases& p, std::size_t f) {
  const double texture = p.textureMs + p.writeMs[f] - p.writeWithoutTextureMs[f];
  const double without = p.readMs + p.computeMs - p.textureMs + p.writeWithoutTextureMs[f];
  return 100 * texture / without;
}

// The phases timed in a child of this process: a child's peak memory
// counts this process's as it was at the fork, which must stay below the
// batch's own.
Phases InProcessPhases(const fs::path& samples, const fs::path& dir) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) Die("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    ::close(pipeEnds[0]);
    const Phases phases = PhasesOf(samples, dir, {0, 1});
    const bool told = ::write(pipeEnds[1], &phases, sizeof phases) == static_cast<ssize_t>(sizeof phases);
    ::_exit(told ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  Phases phases;
  const bool read = ::read(pipeEnds[0], &phases, sizeof phases) == static_cast<ssize_t>(sizeof phases);
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("the phases in process failed");
  }
  return phases;
}

// One results form: its runs and the floor run just before each.
struct Case {
  const char* name;
  const char* file;
  std::uintmax_t bytes = 0;  // of the results file
  std::vector<double> floorMs, runMs, runCpuMs, ratios, peakMiB;
};

void PrintTimes(const Case& c) {
  std::printf("| %-20s | %8.1f | %8.1f | %8.1f %8.1f %8.1f | %6.2f %6.2f %6.2f |\n", c.name, Median(c.floorMs),
              Median(c.runCpuMs), Min(c.runMs), Median(c.runMs), Max(c.runMs), Min(c.ratios), Median(c.ratios),
              Max(c.ratios));
}

void PrintMemory(const Case& c) {
  const double fileMiB = static_cast<double>(c.bytes) / (1024.0 * 1024.0);
  std::printf("| %-20s | %12.1f | %12.1f | %6.2f |\n", c.name, fileMiB, Median(c.peakMiB),
              Median(c.peakMiB) / fileMiB);
}


// The in-process phases once, without the processes, for a profiler;
// writing one form, so that each form's writing is counted apart.
int Once(std::size_t count, std::size_t form) {
  const ScratchDir rootDir("quorvel-bench-batch");
  const fs::path samples = rootDir.Path() / "samples.csv";
  std::ofstream(samples, std::ios::binary) << SamplesCsv(count);
  const Phases phases = PhasesOf(samples, rootDir.Path(), {form});
  std::printf("%zu samples, %s results; the texture's share %.1f %%\n", count, kForms[form],
              TextureSharePercent(phases, form));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "once") == 0) {
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
    const bool csv = argc > 3 && std::strcmp(argv[3], "csv") == 0;
    if (count == 0) Die("usage: quorvel_bench_batch once [samples] [xls|csv]");
    return Once(count, csv ? 1 : 0);
  }
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  // Absolute: each process runs in its round's directory.
  const std::string quorvel = argc > 3 ? fs::absolute(argv[3]).string() : QUORVEL_PATH;
  if (count == 0 || rounds <= 0) Die("usage: quorvel_bench_batch [samples] [rounds] [quorvel] | once [samples] [xls|csv]");

  const ScratchDir rootDir("quorvel-bench-batch");
  const fs::path& root = rootDir.Path();
  const fs::path samples = root / "samples.csv";
  std::ofstream(samples, std::ios::binary) << SamplesCsv(count);

  Case cases[] = {{".xls results", "results.xls", 0, {}, {}, {}, {}, {}},
                  {".csv results", "results.csv", 0, {}, {}, {}, {}, {}}};
  std::vector<Phases> phases;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the caches and learns the sizes
    const fs::path dir = root / ("round" + std::to_string(round));
    fs::create_directories(dir);
    for (Case& c : cases) {
      const Times floor =
          c.bytes == 0 ? Times{}
                       : RunProcess(dir, {QUORVEL_FLOOR_PATH, samples.string(), std::to_string(c.bytes),
                                          (dir / (std::string("floor-") + c.file)).string()});
      const Times run = RunProcess(dir, {quorvel, "--batch", samples.string(), "-o", c.file});
      c.bytes = fs::file_size(dir / c.file);
      if (round == 0) continue;
      c.floorMs.push_back(floor.wallMs);
      c.runMs.push_back(run.wallMs);
      c.runCpuMs.push_back(run.cpuMs);
      c.ratios.push_back(run.wallMs / floor.wallMs);
      c.peakMiB.push_back(run.peakMiB);
    }

    const Phases roundPhases = InProcessPhases(samples, dir);
    if (round > 0) phases.push_back(roundPhases);
  }

  std::printf("%zu samples, %d rounds, each process pinned to CPU 0; %s\n\n", count, rounds, quorvel.c_str());
  std::printf("| %-20s | %8s | %8s | %-26s | %-20s |\n", "whole process", "floor ms", "CPU ms",
              "wall ms min / median / max", "÷ floor min/med/max");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(22, '-').c_str(), std::string(10, '-').c_str(),
              std::string(10, '-').c_str(), std::string(28, '-').c_str(), std::string(22, '-').c_str());
  for (const Case& c : cases) PrintTimes(c);

  std::printf("\n| %-20s | %12s | %12s | %6s |\n", "peak memory", "results MiB", "peak MiB", "ratio");
  std::printf("|%s|%s|%s|%s|\n", std::string(22, '-').c_str(), std::string(14, '-').c_str(),
              std::string(14, '-').c_str(), std::string(8, '-').c_str());
  for (const Case& c : cases) PrintMemory(c);

  const auto each = [&](const std::function<double(const Phases&)>& of) {
    std::vector<double> values;
    for (const Phases& p : phases) values.push_back(of(p));
    return values;
  };
  std::printf("\n| %-40s | %10s | %10s |\n", "in process", "median ms", "slowest ms");
  std::printf("|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str());
  PrintRow("reading the samples", each([](const Phases& p) { return p.readMs; }));
  PrintRow("the chain on every sample", each([](const Phases& p) { return p.computeMs; }));
  PrintRow("  of it the texture alone", each([](const Phases& p) { return p.textureMs; }));
  for (std::size_t f = 0; f < kFormCount; ++f) {
    PrintRow(("writing the " + std::string(kForms[f]) + " results").c_str(),
             each([f](const Phases& p) { return p.writeMs[f]; }));
    PrintRow("  the same, texture cells empty",
             each([f](const Phases& p) { return p.writeWithoutTextureMs[f]; }));
  }

  std::printf("\n| %-40s | %6s %6s %6s |\n", "texture ÷ batch without it (goal 10 %)", "min", "median", "max");
  std::printf("|%s|%s|\n", std::string(42, '-').c_str(), std::string(22, '-').c_str());
  for (std::size_t f = 0; f < kFormCount; ++f) {
    const std::vector<double> shares = each([f](const Phases& p) { return TextureSharePercent(p, f); });
    std::printf("| %-40s | %5.1f%% %5.1f%% %5.1f%% |\n", (std::string(kForms[f]) + " results").c_str(), Min(shares),
                Median(shares), Max(shares));
  }
  return 0;
}
