// Jobs run side by side in forked copies of the process, and the batch's
// reports made that way: the same outcomes in the same order as one after
// the other, a job that kills its copy failing alone, and no copy made
// while the process has a second thread.
#include "batch/side_by_side.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "batch/batch_run.h"
#include "tests/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;
using Outcomes = std::vector<std::optional<std::string>>;

// Jobs whose outcome names the job and, for the odd ones, the process
// that ran it.
std::optional<std::string> OddFails(std::size_t job) {
  if (job % 2 == 0) return std::nullopt;
  return std::to_string(job) + " in " + std::to_string(::getpid());
}

std::set<std::string> ProcessesOf(const Outcomes& outcomes) {
  std::set<std::string> processes;
  for (const auto& outcome : outcomes) {
    if (outcome) processes.insert(outcome->substr(outcome->find(" in ") + 4));
  }
  return processes;
}

TEST(SideBySide, OutcomesInJobOrderWhateverTheProcesses) {
  const std::string here = std::to_string(::getpid());
  struct Case {
    const char* name;
    std::size_t jobs;
    std::size_t processes;
    std::size_t expectedProcesses;
  };
  const Case cases[] = {
      {"one process: all here", 9, 1, 1},
      {"three processes", 9, 3, 3},
      {"more processes than jobs", 4, 16, 2},  // the two odd jobs' copies
      {"no job", 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcomes outcomes = batch::RunSideBySide(c.jobs, c.processes, OddFails);
    ASSERT_EQ(outcomes.size(), c.jobs);
    for (std::size_t j = 0; j < c.jobs; ++j) {
      SCOPED_TRACE(j);
      ASSERT_EQ(outcomes[j].has_value(), j % 2 == 1);
      if (outcomes[j]) {
        EXPECT_EQ(outcomes[j]->substr(0, outcomes[j]->find(' ')), std::to_string(j));
      }
    }
    const std::set<std::string> processes = ProcessesOf(outcomes);
    EXPECT_EQ(processes.size(), c.expectedProcesses);
    EXPECT_EQ(processes.count(here), c.processes == 1 && c.jobs > 0 ? 1U : 0U);
  }
}

// A long failure crosses the pipe whole, however the reads cut it.
TEST(SideBySide, LongFailuresArriveWhole) {
  const auto long_failure = [](std::size_t job) -> std::optional<std::string> {
    return std::string(100000 + job, static_cast<char>('a' + job));
  };
  const Outcomes outcomes = batch::RunSideBySide(6, 3, long_failure);
  for (std::size_t j = 0; j < outcomes.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(outcomes[j], long_failure(j));
  }
}

// A job that kills its copy fails, and the jobs its copy had not done yet
// are done by another.
TEST(SideBySide, AJobThatEndsItsProcessFailsAlone) {
  const auto killing = [](std::size_t job) -> std::optional<std::string> {
    if (job == 2 || job == 4) ::raise(SIGKILL);
    return OddFails(job);
  };
  const Outcomes outcomes = batch::RunSideBySide(10, 2, killing);
  for (std::size_t j = 0; j < outcomes.size(); ++j) {
    SCOPED_TRACE(j);
    if (j == 2 || j == 4) {
      EXPECT_EQ(outcomes[j], std::optional<std::string>(batch::kProcessEnded));
    } else {
      ASSERT_EQ(outcomes[j].has_value(), j % 2 == 1);
    }
  }
}

// A fork copies only the thread that calls it: with another thread
// running, every job is done here.
TEST(SideBySide, NoCopyWhileAnotherThreadRuns) {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread other([&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return done; });
  });
  const Outcomes outcomes = batch::RunSideBySide(6, 3, OddFails);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  changed.notify_one();
  other.join();
  EXPECT_EQ(ProcessesOf(outcomes), std::set<std::string>{std::to_string(::getpid())});
}

constexpr char kHeader[] =
    "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
    "0.01～0.003mm,0.003～0.001mm,<0.001mm,饱和持水量\n";

class ReportsSideBySide : public store_test::TempDirTest {
 protected:
  // A batch with reports in processes; its summary and every report's bytes.
  std::pair<std::string, std::map<std::string, std::vector<std::uint8_t>>> Run(std::size_t processes) {
    std::string run = "run";
    run += std::to_string(processes);
    const fs::path dir = PathOf(run);
    fs::create_directories(dir);
    batch::BatchOptions options;
    options.samples = PathOf("samples.csv");
    options.results = dir / "results.csv";
    options.reports = dir / "reports";
    options.reportProcesses = processes;
    // A report of the sample's texts; a full disk for the names of "full",
    // and a copy that dies on "crash".
    options.makeReport = [](const batch::ReportContent& content) {
      const std::string& name = content.details.name;
      const calc::SampleTexts& texts = content.texts;
      if (name.starts_with("crash")) ::raise(SIGKILL);
      if (name.starts_with("full")) return batch::MadeReport{{}, "磁盘已满"};
      const std::string bytes = name + " " + texts.porosity + " " + texts.permeability;
      return batch::MadeReport{{bytes.begin(), bytes.end()}, std::nullopt};
    };
    std::ostringstream err;
    batch::RunBatchCommand(options, err);
    std::map<std::string, std::vector<std::uint8_t>> reports;
    for (const auto& entry : fs::directory_iterator(dir / "reports")) {
      reports[entry.path().filename().string()] = store_test::ReadBytes(entry.path());
    }
    std::string summary = err.str();
    for (std::size_t at; (at = summary.find(dir.string())) != std::string::npos;) {
      summary.replace(at, dir.string().size(), "DIR");
    }
    return {summary, reports};
  }
};

TEST_F(ReportsSideBySide, SameReportsAndSummaryAsOneAfterTheOther) {
  std::string samples = kHeader;
  for (int i = 0; i < 30; ++i) {
    // Built by appending: GCC 12 warns falsely about "literal" + std::string.
    samples += i == 7 || i == 19 ? "full" : "s";
    if (i != 7 && i != 19) samples += std::to_string(i);
    samples += i == 11 ? ",1.25,2.65" : ",2.65,1.2";
    if (i != 11) samples += std::to_string(i % 10);
    samples += ",0,5,10,20,20,20,10,10,5,45\n";
  }
  store_test::WriteBytes(PathOf("samples.csv"), {samples.begin(), samples.end()});
  const auto oneAfterTheOther = Run(1);
  EXPECT_NE(oneAfterTheOther.first.find("有 2 份报告没有写出：\n第9行（full.pdf）：磁盘已满\n第21行（full-第21行.pdf）"),
            std::string::npos)
      << oneAfterTheOther.first;
  EXPECT_EQ(oneAfterTheOther.second.size(), 27U);
  for (std::size_t processes : {2, 4, 7}) {
    SCOPED_TRACE(processes);
    const auto sideBySide = Run(processes);
    EXPECT_EQ(sideBySide.first, oneAfterTheOther.first);
    EXPECT_EQ(sideBySide.second, oneAfterTheOther.second);
  }
}

TEST_F(ReportsSideBySide, AReportThatEndsItsProcessIsToldAlone) {
  std::string samples = kHeader;
  for (const char* name : {"a", "b", "crash", "c", "d", "e"}) {
    samples += std::string(name) + ",2.65,1.25,0,5,10,20,20,20,10,10,5,45\n";
  }
  store_test::WriteBytes(PathOf("samples.csv"), {samples.begin(), samples.end()});
  const auto [summary, reports] = Run(2);
  EXPECT_NE(summary.find("另写出 5 份报告。\n有 1 份报告没有写出：\n第4行（crash.pdf）：" +
                         std::string(batch::kProcessEnded) + "\n"),
            std::string::npos)
      << summary;
  EXPECT_EQ(reports.size(), 5U);
  EXPECT_FALSE(reports.contains("crash.pdf"));
}

}  // namespace
