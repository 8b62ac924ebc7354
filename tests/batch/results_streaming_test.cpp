// CSV results go to their temporary file as the rows come: a results file
// many pieces long keeps every row once and in order, and a batch that
// fails or stops on the way leaves the old file as it was and nothing
// beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/results_writing.h"
#include "batch/sample_reading.h"
#include "tests/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] =
    "样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,"
    "0.01～0.003mm,0.003～0.001mm,<0.001mm,饱和持水量\n";

// A name of its own for each sample, padded so that a few thousand rows
// make results of several mebibytes.
std::string SampleName(std::size_t i, std::size_t padding) {
  std::string name = "S" + std::to_string(i) + "-";
  name.append(padding, 'x');
  return name;
}

std::string SamplesText(std::size_t count, std::size_t padding) {
  std::string text = kHeader;
  for (std::size_t i = 0; i < count; ++i) text += SampleName(i, padding) + ",2.65,1.25,0,5,10,20,20,20,10,10,5,45\n";
  return text;
}

std::vector<batch::SampleResult> Computed(const batch::SampleTable& samples) {
  std::vector<batch::SampleResult> results;
  for (const batch::SampleRow& row : samples.rows) results.push_back(batch::ComputeSample(samples, row, calc::kDefaultSoilType));
  return results;
}

// The results file's lines, less the line end each closes with.
std::vector<std::string> LinesOf(const std::vector<std::uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without its end: " << text.substr(at, 80);
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class ResultsStreaming : public store_test::TempDirTest {
 protected:
  void WriteSamples(const std::string& text) { store_test::WriteBytes(PathOf("samples.csv"), {text.begin(), text.end()}); }
  batch::BatchOptions Options(const std::string& results, bool force) {
    batch::BatchOptions options;
    options.samples = PathOf("samples.csv");
    options.results = PathOf(results);
    options.force = force;
    return options;
  }
};

// Many pieces of the file, and rows across their edges: each row once, in
// the samples' order, whole.
TEST_F(ResultsStreaming, AFileOfManyPiecesKeepsEveryRowOnceInOrder) {
  constexpr std::size_t kSamples = 12000;
  const batch::SampleTable samples = batch::ParseCsvSamples(SamplesText(kSamples, 200));
  batch::WriteResults(PathOf("results.csv"), samples, Computed(samples));

  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(PathOf("results.csv"));
  ASSERT_GT(bytes.size(), std::size_t{3} << 20) << "the results should span several pieces";
  const std::vector<std::string> lines = LinesOf(bytes);
  ASSERT_EQ(lines.size(), kSamples + 1);
  EXPECT_EQ(lines[0].rfind("\xEF\xBB\xBF样品,错误,提示,", 0), 0u) << lines[0];
  for (std::size_t i = 0; i < kSamples; ++i) {
    const std::string& line = lines[i + 1];
    if (line.rfind(SampleName(i, 200) + ",,", 0) != 0 || line.find(",2.65,1.25,") == std::string::npos) {
      FAIL() << "row " << i << " reads " << line.substr(0, 300);
    }
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"results.csv"});
}

// What a child process told of its results file written under a limit on
// the size of the files it writes.
struct LimitedWrite {
  bool failed = false;
  std::string message;
};

// Writes the results in a child whose files may not pass `limit` bytes;
// the write that passes it fails with EFBIG instead of ending the child.
LimitedWrite WriteUnderFileSizeLimit(const fs::path& file, const batch::SampleTable& samples,
                                     const std::vector<batch::SampleResult>& results, rlim_t limit) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    std::string told = "written";
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
      told = "no limit";
    } else {
      try {
        batch::WriteResults(file, samples, results);
      } catch (const batch::BatchFailure& failure) {
        told = std::string("failed:") + failure.what();
      }
    }
    const bool sent = ::write(pipeEnds[1], told.data(), told.size()) == static_cast<ssize_t>(told.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string told;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told;
  constexpr std::string_view kFailed = "failed:";
  if (!told.starts_with(kFailed)) return {false, told};
  return {true, told.substr(kFailed.size())};
}

// A disk that refuses the results half-way: the old file stays as it was,
// the temporary goes, and the failure says so; in either form.
TEST_F(ResultsStreaming, AWriteFailingHalfWayLeavesTheOldFileAndNoTemporary) {
  const batch::SampleTable samples = batch::ParseCsvSamples(SamplesText(3000, 1000));
  const std::vector<batch::SampleResult> results = Computed(samples);
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  constexpr rlim_t kLimit = rlim_t{3} << 19;  // 1.5 MiB: more than a piece, less than the results
  for (const char* name : {"results.csv", "results.xls"}) {
    SCOPED_TRACE(name);
    store_test::WriteBytes(PathOf(name), old);
    const std::vector<std::string> before = Entries();
    const LimitedWrite write = WriteUnderFileSizeLimit(PathOf(name), samples, results, kLimit);
    EXPECT_TRUE(write.failed) << write.message;
    EXPECT_NE(write.message.find("无法保存结果文件“" + PathOf(name) + "”：文件太大；文件保持原样。"), std::string::npos)
        << write.message;
    EXPECT_EQ(store_test::ReadBytes(PathOf(name)), old);
    EXPECT_EQ(Entries(), before);
  }
}

// A batch that ends before its results are written, after rows went to
// the temporary: the results file is as it was, and nothing is beside it.
TEST_F(ResultsStreaming, ABatchEndingBeforeItsResultsLeavesNoTemporary) {
  WriteSamples(SamplesText(1000, 10));
  store_test::WriteBytes(PathOf("old.csv"), {'o', 'l', 'd'});
  fs::create_directory(PathOf("reports"));
  store_test::WriteBytes(PathOf("reports/" + SampleName(999, 10) + ".pdf"), {'p', 'd', 'f'});
  const std::vector<std::string> before = Entries();

  {
    SCOPED_TRACE("cancelled once rows were made");
    const batch::BatchSummary summary =
        batch::RunBatch(Options("old.csv", true), [](std::size_t done, std::size_t) { return done < 512; });
    EXPECT_TRUE(summary.cancelled);
  }
  {
    SCOPED_TRACE("a report that exists, found once every row was made");
    batch::BatchOptions options = Options("new.csv", false);
    options.reports = PathOf("reports");
    options.makeReport = [](const batch::ReportContent&) { return batch::MadeReport{{'%'}, std::nullopt}; };
    EXPECT_THROW(batch::RunBatch(options), batch::BatchFailure);
  }
  {
    SCOPED_TRACE("a writer given rows and never told to write");
    const batch::SampleTable samples = batch::ReadSamples(PathOf("samples.csv"));
    batch::ResultsWriter writer(PathOf("old.csv"), samples);
    for (const batch::SampleRow& row : samples.rows) writer.Add(row, batch::ComputeSample(samples, row, calc::kDefaultSoilType));
  }
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(store_test::ReadBytes(PathOf("old.csv")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
