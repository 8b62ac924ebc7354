// Processes killed in the middle of a write, and two processes writing at
// once, never cost a row whose close had returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "child_process.h"
#include "store_test_support.h"

namespace {

using store_test::ReadDataSheet;

using store_test::Child;

// The appender's arguments: see store_append_child.cpp.
Child SpawnAppender(const std::string& file, long first, long count, int pauseMs,
                    std::vector<std::string> more = {}) {
  std::vector<std::string> command = {QUORVEL_STORE_APPEND_CHILD, file, std::to_string(first),
                                      std::to_string(count), std::to_string(pauseMs)};
  command.insert(command.end(), more.begin(), more.end());
  return store_test::Spawn(command, false);
}

// The numbers the child printed, once it has ended; and how it ended.
std::vector<long> CollectLines(Child& child, int& status,
                               std::chrono::seconds limit = std::chrono::seconds(120)) {
  const store_test::Finished finished = store_test::Collect(child, limit);
  status = finished.status;
  std::vector<long> numbers;
  std::istringstream lines(finished.output);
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
  // The temporaries beside the workbook: .实验数据.xls.<random>.tmp
  std::size_t TemporaryCount() const {
    std::size_t count = 0;
    for (const std::string& name : Entries()) {
      if (name.starts_with(".实验数据.xls.") && name.ends_with(".tmp")) ++count;
    }
    return count;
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
  std::size_t mostTemporaries = 0;  // kills while saving leave them, the next save removes them
  for (int kill = 0; kill < kKills; ++kill) {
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
    mostTemporaries = std::max(mostTemporaries, TemporaryCount());
    stored = now;
  }
  EXPECT_GT(killedWithRowsConfirmed, 0) << "no kill came after an append";
  ASSERT_EQ(WorkbookStore::TryRunStatement(file_, ExperimentRowStatement("第0次计算", 0, 0, 0, 0, 0)),
            std::nullopt);
  EXPECT_EQ(TemporaryCount(), 0u) << "a save left the killed runs' temporaries behind";
  std::printf("%d kills, %ld rows stored, %d kills after at least one append, at most %zu temporaries left\n",
              kKills, stored, killedWithRowsConfirmed, mostTemporaries);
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

// Two writers that lock again the moment they have let go: waiters queue,
// so neither waits out its lock wait and every row of both is stored. The
// wait is generous beside one save of this workbook, yet far shorter than
// a writer's whole run, which a waiter that only looks now and then loses
// to the other writer.
TEST_F(StoreFaultsTest, WritersThatRelockAtOnceStillTakeTurns) {
  constexpr long kEach = 200;
  constexpr long kRowsBefore = 4000;  // each save then holds the lock for a while
  {
    WorkbookStore store;
    ASSERT_TRUE(store.Open(file_));
    for (long n = 1; n < kRowsBefore; ++n) store.Execute(ExperimentRowStatement("第0次计算", 0, 0, 0, 0, 0));
    store.Close();
  }
  const auto saveStart = std::chrono::steady_clock::now();
  ASSERT_EQ(WorkbookStore::TryRunStatement(file_, ExperimentRowStatement("第0次计算", 0, 0, 0, 0, 0)),
            std::nullopt);
  const auto oneSave = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - saveStart);
  const std::chrono::milliseconds wait = std::max(std::chrono::milliseconds(500), 40 * oneSave);
  const std::vector<std::string> lockWait = {std::to_string(wait.count())};
  Child first = SpawnAppender(file_, 1, kEach, 0, lockWait);
  Child second = SpawnAppender(file_, 1001, kEach, 0, lockWait);
  int firstStatus = 0;
  int secondStatus = 0;
  // Sanitized builds save slowly; only a hang should end the writers.
  const std::vector<long> firstLines = CollectLines(first, firstStatus, std::chrono::seconds(900));
  const std::vector<long> secondLines = CollectLines(second, secondStatus, std::chrono::seconds(900));
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << "the first writer gave up";
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << "the second writer gave up";
  EXPECT_EQ(firstLines.size(), static_cast<std::size_t>(kEach));
  EXPECT_EQ(secondLines.size(), static_cast<std::size_t>(kEach));
  const std::vector<long> labels = LabelNumbers(ReadDataSheet(file_));
  ASSERT_EQ(labels.size(), static_cast<std::size_t>(kRowsBefore + 2 * kEach));
  std::vector<long> fromFirst;
  std::vector<long> fromSecond;
  for (std::size_t i = kRowsBefore; i < labels.size(); ++i) {
    (labels[i] < 1001 ? fromFirst : fromSecond).push_back(labels[i]);
  }
  EXPECT_EQ(fromFirst, firstLines);
  EXPECT_EQ(fromSecond, secondLines);
}

}  // namespace
