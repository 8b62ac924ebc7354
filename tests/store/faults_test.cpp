// Processes killed in the middle of a write, and two processes writing at
// once, never cost a row whose close had returned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "store_test_support.h"

extern char** environ;

namespace {

using store_test::ReadDataSheet;

struct Child {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output
};

Child SpawnAppender(const std::string& file, long first, long count, int pauseMs) {
  int pipeEnds[2];
  EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<std::string> args = {QUORVEL_STORE_APPEND_CHILD, file, std::to_string(first),
                                   std::to_string(count), std::to_string(pauseMs)};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Child child;
  EXPECT_EQ(::posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  child.output = pipeEnds[0];
  return child;
}

// Everything the child printed, once it has ended; and how it ended.
std::vector<long> CollectLines(Child& child, int& status) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(child.output, buffer, sizeof buffer)) != 0;) {
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(child.output);
  ::waitpid(child.pid, &status, 0);
  std::vector<long> numbers;
  std::istringstream lines(text);
  for (long n; lines >> n;) numbers.push_back(n);
  return numbers;
}

std::vector<long> LabelNumbers(const std::vector<xls::Row>& rows) {
  std::vector<long> numbers;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string& label = rows[r].at(0).text;  // 第<n>次计算
    numbers.push_back(std::stol(label.substr(std::string("第").size())));
  }
  return numbers;
}

class StoreFaultsTest : public store_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    file_ = PathOf(kExperimentWorkbook);
    ASSERT_EQ(WorkbookStore::TryRunStatement(file_, ExperimentTableStatement()), std::nullopt);
  }
  std::string file_;
};

TEST_F(StoreFaultsTest, KillingAWriterAtAnyMomentKeepsEveryClosedRow) {
  constexpr int kKills = 40;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<useconds_t> delayUs(0, 150000);
  long stored = 0;
  int killedWithRowsConfirmed = 0;
  int killedWhileSaving = 0;  // the kill left the save's temporary file
  const std::filesystem::path temporary = dir_ / ".实验数据.xls.tmp";
  for (int kill = 0; kill < kKills; ++kill) {
    std::filesystem::remove(temporary);
    Child child = SpawnAppender(file_, stored + 1, 1000000, 0);
    ::usleep(delayUs(random));
    ::kill(child.pid, SIGKILL);
    int status = 0;
    const std::vector<long> confirmed = CollectLines(child, status);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the appender ended by itself, seed " << seed;

    std::vector<xls::Row> rows;
    ASSERT_NO_THROW(rows = ReadDataSheet(file_)) << "kill " << kill << ", seed " << seed;
    const std::vector<long> labels = LabelNumbers(rows);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      ASSERT_EQ(labels[i], static_cast<long>(i) + 1) << "kill " << kill << ", seed " << seed;
    }
    const long now = static_cast<long>(labels.size());
    const long closed = stored + static_cast<long>(confirmed.size());
    // A row may be in the file though the kill came before its line.
    EXPECT_GE(now, closed) << "kill " << kill << ", seed " << seed;
    EXPECT_LE(now, closed + 1) << "kill " << kill << ", seed " << seed;
    if (!confirmed.empty()) ++killedWithRowsConfirmed;
    if (std::filesystem::exists(temporary)) ++killedWhileSaving;
    stored = now;
  }
  EXPECT_GT(killedWithRowsConfirmed, 0) << "no kill came after an append";
  std::printf("%d kills, %ld rows stored, %d kills after at least one append, %d while saving\n",
              kKills, stored, killedWithRowsConfirmed, killedWhileSaving);
}

TEST_F(StoreFaultsTest, TwoWritersAtOnceLoseNoRow) {
  constexpr long kEach = 100;
  Child first = SpawnAppender(file_, 1, kEach, 1);
  Child second = SpawnAppender(file_, 1001, kEach, 1);
  int firstStatus = 0;
  int secondStatus = 0;
  const std::vector<long> firstLines = CollectLines(first, firstStatus);
  const std::vector<long> secondLines = CollectLines(second, secondStatus);
  ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
  ASSERT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
  EXPECT_EQ(firstLines.size() + secondLines.size(), 2u * kEach);

  std::vector<long> fromFirst;
  std::vector<long> fromSecond;
  for (const long n : LabelNumbers(ReadDataSheet(file_))) (n < 1001 ? fromFirst : fromSecond).push_back(n);
  std::vector<long> expectedFirst;
  std::vector<long> expectedSecond;
  for (long k = 0; k < kEach; ++k) {
    expectedFirst.push_back(1 + k);
    expectedSecond.push_back(1001 + k);
  }
  EXPECT_EQ(fromFirst, expectedFirst);
  EXPECT_EQ(fromSecond, expectedSecond);
}

}  // namespace
