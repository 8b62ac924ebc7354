// What the world can do to a save: a disk that fills up or refuses a
// write part way, other processes replacing the same file at once, a link
// swapped in under the workbook's name, the lock file deleted while two
// writers take turns, damaged files that libgsf complains of, and error
// numbers without a Chinese text. Each fault is a row of its table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "child_process.h"
#include "store/database.h"
#include "store/file_access.h"
#include "store/file_lock.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;
using store_test::ReadBytes;
using store_test::Nobody;
using store_test::OtherUser;
using store_test::ReadDataSheet;
using store_test::WriteBytes;
using xls::CellValue;

// A save refused part way is a hang on the old code; this is far beyond
// any real save of these files, sanitized builds included.
constexpr std::chrono::seconds kHangBound{120};

xls::Row GridRow(std::size_t i) {
  xls::Row row;
  for (int j = 0; j < kGridColumnCount; ++j) {
    row.push_back(CellValue::Number(21.46 + static_cast<double>(i % 50) * 0.6 + j * 0.224812));
  }
  return row;
}

xls::Row ExperimentRow(std::size_t i) {
  xls::Row row = {CellValue::Text("第" + std::to_string(i + 1) + "次计算")};
  for (int c = 0; c < 5; ++c) row.push_back(CellValue::Number(45.123402 + static_cast<double>(i) * 0.01 + c));
  return row;
}

// A workbook made the program's way (its lock file too), then grown to
// `rows` data rows.
void MakeWorkbook(const fs::path& file, const std::string& createStatement, std::size_t rows,
                  xls::Row (*rowAt)(std::size_t)) {
  ASSERT_EQ(WorkbookStore::TryRunStatement(file.string(), createStatement), std::nullopt);
  xls::Workbook workbook = xls::Workbook::Parse(ReadBytes(file));
  std::vector<xls::Row> data;
  for (std::size_t i = 0; i < rows; ++i) data.push_back(rowAt(i));
  if (!data.empty()) workbook.AppendRows("data", data);
  WriteBytes(file, workbook.Serialize());
}

std::vector<std::string> EntriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

// Runs `action` in a forked child and hands back what it returned as the
// child's output. The child may be given a limit on the size of the files
// it writes: a write past it fails with EFBIG, as on a full disk, instead
// of raising SIGXFSZ.
store_test::Child StartInChild(const std::function<std::string()>& action,
                               std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  store_test::Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::close(ends[0]);
    std::string report;
    try {
      if (fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*fileSizeLimit, *fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) report = "setrlimit failed\n";
      }
      report += action();
    } catch (const std::exception& e) {
      report += std::string("uncaught: ") + e.what();
    }
    const bool written = WriteAll(ends[1], {reinterpret_cast<const std::uint8_t*>(report.data()), report.size()}) == 0;
    ::_exit(written ? 0 : 1);
  }
  ::close(ends[1]);
  child.output = ends[0];
  return child;
}

// ---- Saves refused part way -------------------------------------------------

// One grid row appended to the workbook in a connection of its own: the
// store's message, or nothing when it was stored.
std::string AppendGridRow(const fs::path& file) {
  try {
    CDatabase database;
    database.OpenEx(WorkbookStore::ConnectionText(file.string()), CDatabase::noOdbcDialog);
    GridRowValues values{};
    database.ExecuteSQL(GridRowStatement(values));
    database.Close();
    return "stored";
  } catch (const CException& failure) {
    return failure.what();
  }
}

std::string AppendExperimentRow(const fs::path& file) {
  try {
    CDatabase database;
    database.OpenEx(WorkbookStore::ConnectionText(file.string()), CDatabase::noOdbcDialog);
    database.ExecuteSQL(ExperimentRowStatement("第0次计算", 1, 2, 3, 4, 5));
    database.Close();
    return "stored";
  } catch (const CException& failure) {
    return failure.what();
  }
}

// After a refused save, in the process that tried it: whether the lock is
// free again, the workbook as it was and nothing left beside it.
std::string StateAfterSave(const fs::path& file, const std::vector<std::uint8_t>& bytesBefore,
                           const std::vector<std::string>& entriesBefore) {
  std::string state;
  try {
    FileLock::Acquire(file, std::chrono::milliseconds(0));
    state += "\nlock free";
  } catch (const CException& e) {
    state += std::string("\nlock held: ") + e.what();
  }
  state += ReadBytes(file) == bytesBefore ? "\nworkbook unchanged" : "\nworkbook changed";
  const std::vector<std::string> entries = EntriesOf(file.parent_path());
  state += entries == entriesBefore ? "\nno file left" : "\nentries now: " + Joined(entries);
  return state;
}

struct RefusedSave {
  const char* name;
  bool grid;             // the grid workbook, else the experiment workbook
  std::size_t rows;      // data rows in it before the save
  // Where writes start to fail: a byte offset, or (when negative) that
  // many bytes before the end of the whole new file.
  long long limit;
};

constexpr long long kBuffer = 1 << 20;  // the compound writer's buffer

const RefusedSave kRefusedSaves[] = {
    {"refused at the first byte", true, 1200, 0},
    {"refused inside the header sector", true, 1200, 300},
    {"refused inside the first buffer", true, 1200, 64 * 1024},
    {"refused a byte short of a full buffer", true, 1200, kBuffer - 1},
    {"refused at a full buffer", true, 1200, kBuffer},
    {"refused a sector past a full buffer", true, 1200, kBuffer + 512},
    {"refused at two full buffers", true, 3000, 2 * kBuffer},
    {"refused among the tables at the end", true, 1200, -2048},
    {"refused in a 6.5 MB grid workbook", true, 6800, 2 * kBuffer + 100},
    {"refused in a 30,000-row experiment workbook", false, 30000, 2 * kBuffer},
    {"refused in a 0.9 MB grid workbook", true, 950, 512 * 1024},
};

class RefusedSaveTest : public store_test::TempDirTest {};

// Writes past the limit fail with EFBIG: the save ends at once with its
// error, the temporary removed, the lock released and the workbook as it
// was.
TEST_F(RefusedSaveTest, AWriteFailurePartWayEndsTheSaveAndChangesNothing) {
  struct Started {
    const RefusedSave* row;
    fs::path file;
    std::vector<std::uint8_t> bytes;
    store_test::Child child;
  };
  std::vector<Started> started;
  int index = 0;
  for (const RefusedSave& row : kRefusedSaves) {
    const fs::path dir = dir_ / std::to_string(index++);
    fs::create_directory(dir);
    const fs::path file = dir / (row.grid ? kGridWorkbook : kExperimentWorkbook);
    MakeWorkbook(file, row.grid ? GridTableStatement() : ExperimentTableStatement(), row.rows,
                 row.grid ? GridRow : ExperimentRow);
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    const std::vector<std::string> entries = EntriesOf(dir);
    const long long limit = row.limit >= 0 ? row.limit : static_cast<long long>(bytes.size()) + row.limit;
    ASSERT_LT(limit, static_cast<long long>(bytes.size())) << row.name;
    const bool grid = row.grid;
    started.push_back({&row, file, bytes, StartInChild([=] {
                         return (grid ? AppendGridRow(file) : AppendExperimentRow(file)) +
                                StateAfterSave(file, bytes, entries);
                       }, static_cast<rlim_t>(limit))});
  }
  // All at once, so that the old hang costs one bound, not one a row.
  for (Started& s : started) {
    SCOPED_TRACE(s.row->name);
    const store_test::Finished finished = store_test::Collect(s.child, kHangBound);
    EXPECT_FALSE(finished.hung) << "the save did not end";
    EXPECT_TRUE(store_test::ExitedWith(finished, 0));
    EXPECT_EQ(finished.output, "无法保存" + QuotedWorkbook(s.file) +
                                   "：文件太大；工作簿保持原样。\nlock free\nworkbook unchanged\nno file left");
    EXPECT_EQ(ReadBytes(s.file), s.bytes);
  }
}

// A disk that is really full: a 2 MB file system of its own, mounted in a
// mount namespace of the child (as root, or in a user namespace). Skipped
// where neither is allowed.
TEST_F(RefusedSaveTest, AFullDiskEndsTheSaveAndChangesNothing) {
  const fs::path source = dir_ / kGridWorkbook;
  MakeWorkbook(source, GridTableStatement(), 1200, GridRow);
  const fs::path mountPoint = dir_ / "small";
  fs::create_directory(mountPoint);
  const fs::path file = mountPoint / kGridWorkbook;
  store_test::Child child = StartInChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no mount";
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m") != 0) {
      return "no mount";
    }
    fs::copy_file(source, file);
    FileLock::Acquire(file, std::chrono::milliseconds(0));  // its lock file, as the program leaves one
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    const std::vector<std::string> entries = EntriesOf(mountPoint);
    return AppendGridRow(file) + StateAfterSave(file, bytes, entries);
  });
  const store_test::Finished finished = store_test::Collect(child, kHangBound);
  ASSERT_FALSE(finished.hung) << "the save did not end";
  if (finished.output == "no mount") GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  EXPECT_EQ(finished.output, "无法保存" + QuotedWorkbook(file) +
                                 "：磁盘空间不足；工作簿保持原样。\nlock free\nworkbook unchanged\nno file left");
}

// A results file is named as what it is, not as a workbook.
TEST_F(RefusedSaveTest, AFileNamedByItsCallerIsToldSo) {
  const fs::path file = dir_ / "r.csv";
  WriteBytes(file, {'a', ',', 'b', '\n'});
  const std::vector<std::uint8_t> bytes(3 * kBuffer, 'x');
  store_test::Child child = StartInChild([&]() -> std::string {
    try {
      ReplaceFileAtomically(file, bytes, "结果文件“r.csv”");
      return "stored";
    } catch (const CException& failure) {
      return failure.what();
    }
  }, kBuffer + 1);
  const store_test::Finished finished = store_test::Collect(child, kHangBound);
  ASSERT_FALSE(finished.hung);
  EXPECT_EQ(finished.output, "无法保存结果文件“r.csv”：文件太大；文件保持原样。");
  EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{'a', ',', 'b', '\n'}));
  EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{"r.csv"});
}

// ---- What sits at the name of a file the program writes -------------------

class NameHolderTest : public store_test::TempDirTest {};

// A replacement takes the name itself: a link there is replaced, never
// written through, and its target lends the new file no owner nor mode. A
// file that must be new keeps whatever holds its name, a link too.
TEST_F(NameHolderTest, ALinkAtTheNameIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& file, const fs::path& victim);
    bool createOnly;
    const char* failure;  // nullptr: the new bytes are at the name
  };
  const auto link = [](const fs::path& file, const fs::path& victim) { fs::create_symlink(victim, file); };
  const auto dangling = [](const fs::path& file, const fs::path& victim) {
    fs::create_symlink(victim.string() + ".missing", file);
  };
  const auto regular = [](const fs::path& file, const fs::path&) { WriteBytes(file, {'o', 'l', 'd'}); };
  const auto none = [](const fs::path&, const fs::path&) {};
  const Case cases[] = {
      {"a replacement over a link to a private file", link, false, nullptr},
      {"a replacement over a dangling link", dangling, false, nullptr},
      {"a new file where nothing is", none, true, nullptr},
      {"a new file where a link to a private file is", link, true, "无法保存报告“r.pdf”：文件已存在；文件保持原样。"},
      {"a new file where a dangling link is", dangling, true, "无法保存报告“r.pdf”：文件已存在；文件保持原样。"},
      {"a new file where a file already is", regular, true, "无法保存报告“r.pdf”：文件已存在；文件保持原样。"},
  };
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / "case";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "r.pdf";
    const fs::path victim = dir_ / "victim.txt";
    WriteBytes(victim, {'v'});
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    c.plant(file, victim);
    struct stat before {};
    const bool held = ::lstat(file.c_str(), &before) == 0;
    std::string failure;
    try {
      if (c.createOnly) {
        CreateFileAtomically(file, bytes, "报告“r.pdf”");
      } else {
        ReplaceFileAtomically(file, bytes, "报告“r.pdf”");
      }
    } catch (const CException& e) {
      failure = e.what();
    }
    EXPECT_EQ(ReadBytes(victim), std::vector<std::uint8_t>{'v'});
    EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"r.pdf"}) << "no temporary left";
    struct stat after {};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    if (c.failure != nullptr) {
      EXPECT_EQ(failure, c.failure);
      EXPECT_TRUE(held && after.st_ino == before.st_ino) << "what held the name is kept";
      continue;
    }
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(ReadBytes(file), bytes);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(after.st_mode & 0777, 0666 & ~mask) << "a new file's usual permissions, not the link target's";
  }
}

// ---- Many writers replacing one file ---------------------------------------

class ConcurrentReplaceTest : public store_test::TempDirTest {};

// Writers that hold no lock between them, as the batch's runs writing one
// results file: each removes only temporaries no live writer holds, so
// every replacement succeeds, and the file is always one whole version.
TEST_F(ConcurrentReplaceTest, WritersWithoutALockAllSucceedAndTheFileIsAlwaysWhole) {
  constexpr int kWriters = 6;
  constexpr int kRounds = 25;
  constexpr std::size_t kSize = 64 * 1024;
  const fs::path file = dir_ / "results.csv";
  ReplaceFileAtomically(file, std::vector<std::uint8_t>(kSize, 'a'));
  std::atomic<bool> writing = true;
  std::atomic<int> torn = 0;
  std::thread reader([&] {
    while (writing) {
      const std::vector<std::uint8_t> bytes = ReadBytes(file);
      if (bytes.size() != kSize || std::count(bytes.begin(), bytes.end(), bytes.front()) != std::ssize(bytes)) ++torn;
    }
  });
  std::vector<std::string> failures[kWriters];
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        const auto version = static_cast<std::uint8_t>('A' + (w * kRounds + round) % 58);
        try {
          ReplaceFileAtomically(file, std::vector<std::uint8_t>(kSize, version), "结果文件“results.csv”");
        } catch (const CException& failure) {
          failures[w].push_back(failure.what());
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  writing = false;
  reader.join();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_TRUE(failures[w].empty()) << "writer " << w << " failed " << failures[w].size()
                                     << " times, first: " << failures[w].front();
  }
  EXPECT_EQ(torn, 0) << "a reader saw a file that was no whole version";
  EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{"results.csv"}) << "a temporary was left";
}

// ---- The name swapped after the checks -------------------------------------


std::string Describe(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) return "missing";
  std::ostringstream text;
  text << std::oct << (status.st_mode & 07777) << std::dec << " " << status.st_uid << ":" << status.st_gid;
  if (S_ISLNK(status.st_mode)) text << " -> " << fs::read_symlink(file).string();
  if (S_ISREG(status.st_mode)) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    text << " " << std::hash<std::string>{}(std::string(bytes.begin(), bytes.end()));
  }
  return text.str();
}

// Replaces `name` by `replacement` at once, as someone with write access to
// the directory can.
void SwapIn(const fs::path& name, const std::function<void(const fs::path&)>& make) {
  const fs::path staged = name.parent_path() / "staged";
  make(staged);
  ASSERT_EQ(::rename(staged.c_str(), name.c_str()), 0);
}

struct SwappedName {
  const char* name;
  std::size_t rows;  // in the workbook: from 2 MB on it is read at its first row, not at connect
  // What takes the workbook's name once the connection is open.
  void (*swap)(const fs::path& workbook, const fs::path& other);
};

void LinkToOther(const fs::path& workbook, const fs::path& other) {
  SwapIn(workbook, [&](const fs::path& staged) { fs::create_symlink(other.filename(), staged); });
}

void OtherFileMovedThere(const fs::path& workbook, const fs::path& other) {
  SwapIn(workbook, [&](const fs::path& staged) { fs::copy_file(other, staged); });
}

void WorkbookMovedAway(const fs::path& workbook, const fs::path&) {
  fs::rename(workbook, workbook.parent_path() / "moved.xls");
}

const SwappedName kSwappedNames[] = {
    {"a link to a set-uid file swapped in, small workbook", 3, LinkToOther},
    {"a link to a set-uid file swapped in, workbook read at its first row", 20000, LinkToOther},
    {"another file moved to the workbook's name", 3, OtherFileMovedThere},
    {"the workbook moved away", 20000, WorkbookMovedAway},
};

class SwappedNameTest : public store_test::TempDirTest {};

// The store works from the file it opened and checked: what took its name
// meanwhile is never read, written, or given to the new workbook as owner
// and mode, and the save is refused with everything left as it was.
TEST_F(SwappedNameTest, AFileSwappedInAfterTheChecksIsNeverReadNorReplaced) {
  int index = 0;
  for (const SwappedName& row : kSwappedNames) {
    SCOPED_TRACE(row.name);
    const fs::path dir = dir_ / std::to_string(index++);
    fs::create_directory(dir);
    const fs::path workbook = dir / kExperimentWorkbook;
    const fs::path other = dir / "其他.xls";
    MakeWorkbook(workbook, ExperimentTableStatement(), row.rows, ExperimentRow);
    MakeWorkbook(other, ExperimentTableStatement(), 1, [](std::size_t) {
      return xls::Row{CellValue::Text("别人的行"), CellValue::Number(0), CellValue::Number(0),
                      CellValue::Number(0), CellValue::Number(0), CellValue::Number(0)};
    });
    if (const std::optional<OtherUser> nobody = Nobody()) {
      ASSERT_EQ(::chown(other.c_str(), nobody->uid, nobody->gid), 0);
    }
    ASSERT_EQ(::chmod(other.c_str(), 04750), 0);

    CDatabase database;
    database.OpenEx(WorkbookStore::ConnectionText(workbook.string()), CDatabase::noOdbcDialog);
    row.swap(workbook, other);
    std::map<std::string, std::string> before;
    for (const std::string& name : EntriesOf(dir)) before[name] = Describe(dir / name);

    std::string message = "stored";
    try {
      database.ExecuteSQL(ExperimentRowStatement("第0次计算", 1, 2, 3, 4, 5));
      database.Close();
    } catch (const CException& failure) {
      message = failure.what();
    }
    EXPECT_EQ(message, "无法保存" + QuotedWorkbook(workbook) +
                           "：它在本次连接打开之后被移走或换成了别的文件，为安全起见没有保存；所有文件保持原样。");
    std::map<std::string, std::string> after;
    for (const std::string& name : EntriesOf(dir)) after[name] = Describe(dir / name);
    EXPECT_EQ(after, before);
  }
}

class SetIdBitsTest : public store_test::TempDirTest {};

// A replacement never carries set-uid, set-gid or sticky bits: it is a new
// file written by the store, not the program someone once marked so.
TEST_F(SetIdBitsTest, AReplacementKeepsOnlyThePermissionBits) {
  for (const unsigned mode : {04750u, 02770u, 06750u, 01640u}) {
    SCOPED_TRACE(mode);
    const fs::path file = dir_ / (std::to_string(mode) + ".xls");
    MakeWorkbook(file, ExperimentTableStatement(), 0, ExperimentRow);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    EXPECT_EQ(AppendExperimentRow(file), "stored");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode & 0777);
    EXPECT_EQ(ReadDataSheet(file).size(), 2u);
  }
}

// ---- The lock file deleted while writers take turns ------------------------

// What an appender run printed: the rows it reported stored, and the
// refusals it went on past.
struct AppenderRun {
  std::vector<long> stored;
  std::vector<std::string> refusals;
  bool cleanExit = false;
};

AppenderRun RunAppender(store_test::Child& child) {
  const store_test::Finished finished = store_test::Collect(child, std::chrono::seconds(600));
  AppenderRun run;
  run.cleanExit = store_test::ExitedWith(finished, 0);
  std::istringstream lines(finished.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
      run.stored.push_back(std::stol(line));
    } else if (!line.empty()) {
      run.refusals.push_back(line);
    }
  }
  return run;
}

class DeletedLockFileTest : public store_test::TempDirTest {};

// Someone deletes the lock file every few milliseconds while two appenders
// take turns: a writer that locked a lock file no longer at its name locks
// again, so no row whose close returned is lost. A writer may still be
// refused; its row is then reported as not stored.
TEST_F(DeletedLockFileTest, NoReportedRowIsLostWhileTheLockFileIsDeleted) {
  constexpr long kEach = 300;
  const fs::path file = dir_ / kExperimentWorkbook;
  MakeWorkbook(file, ExperimentTableStatement(), 0, ExperimentRow);
  const fs::path lockFile = dir_ / ".实验数据.xls.lock";
  std::atomic<bool> appending = true;
  std::thread deleter([&] {
    while (appending) {
      ::unlink(lockFile.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  auto start = [&](long first) {
    return store_test::Spawn({QUORVEL_STORE_APPEND_CHILD, "--keep-going", file.string(), std::to_string(first),
                              std::to_string(kEach), "0"},
                             true);
  };
  store_test::Child first = start(1);
  store_test::Child second = start(1001);
  const AppenderRun one = RunAppender(first);
  const AppenderRun two = RunAppender(second);
  appending = false;
  deleter.join();
  EXPECT_TRUE(one.cleanExit && two.cleanExit);

  std::vector<long> fromFirst;
  std::vector<long> fromSecond;
  const std::vector<xls::Row> rows = ReadDataSheet(file);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const long n = std::stol(rows[r].at(0).text.substr(std::string("第").size()));
    (n < 1001 ? fromFirst : fromSecond).push_back(n);
  }
  for (const auto& [inFile, reported] : {std::pair(&fromFirst, &one.stored), std::pair(&fromSecond, &two.stored)}) {
    std::vector<long> lost;
    std::set_difference(reported->begin(), reported->end(), inFile->begin(), inFile->end(), std::back_inserter(lost));
    std::vector<long> unreported;
    std::set_difference(inFile->begin(), inFile->end(), reported->begin(), reported->end(), std::back_inserter(unreported));
    EXPECT_EQ(lost, std::vector<long>{}) << "rows reported stored but lost";
    EXPECT_EQ(unreported, std::vector<long>{}) << "rows reported refused but stored";
    EXPECT_EQ(*inFile, *reported) << "the rows of one writer are out of order";
  }
  EXPECT_EQ(one.stored.size() + one.refusals.size(), static_cast<std::size_t>(kEach));
  EXPECT_EQ(two.stored.size() + two.refusals.size(), static_cast<std::size_t>(kEach));
  std::map<std::string, int> refusalKinds;
  for (const std::vector<std::string>* refusals : {&one.refusals, &two.refusals}) {
    for (const std::string& refusal : *refusals) {
      EXPECT_TRUE(refusal.ends_with("所有文件保持原样。") || refusal.ends_with("本次没有写入。")) << refusal;
      ++refusalKinds[refusal.substr(refusal.find("”") + std::string("”").size())];
    }
  }
  for (const auto& [kind, count] : refusalKinds) std::printf("%d refused: …%s\n", count, kind.c_str());
  std::printf("%zu and %zu rows stored, %zu and %zu refused\n", one.stored.size(), two.stored.size(),
              one.refusals.size(), two.refusals.size());
}

// Whether someone holds byte `at` of the file: a waiter for a workbook's
// lock holds the first byte of its lock file while it waits.
bool ByteHeld(const fs::path& file, off_t at) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = at;
  probe.l_len = 1;
  const bool held = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  if (fd >= 0) ::close(fd);
  return held;
}

// A writer waits for the lock; meanwhile the workbook's directory is moved
// away and a copy put back, whose lock another connection holds. The lock
// the waiter then gets is on the moved lock file, which locks no one out
// of the copy: it must take the copy's lock, and so wait for that holder.
TEST_F(DeletedLockFileTest, AWaiterWhoseDirectoryWasMovedAwayLocksTheCopy) {
  const fs::path books = dir_ / "books";
  const fs::path moved = dir_ / "books.old";
  fs::create_directory(books);
  const fs::path file = books / kExperimentWorkbook;
  MakeWorkbook(file, ExperimentTableStatement(), 0, ExperimentRow);
  std::optional<FileLock> first = FileLock::Acquire(file, std::chrono::milliseconds(0));
  store_test::Child waiter = store_test::Spawn({QUORVEL_STORE_APPEND_CHILD, file.string(), "1", "1", "0", "60000"}, true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ByteHeld(books / ".实验数据.xls.lock", 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(ByteHeld(books / ".实验数据.xls.lock", 0)) << "the writer never waited for the lock";

  fs::rename(books, moved);
  fs::create_directory(books);
  fs::copy_file(moved / kExperimentWorkbook, file);
  fs::copy_file(moved / ".实验数据.xls.lock", books / ".实验数据.xls.lock");
  std::optional<FileLock> copyHolder = FileLock::Acquire(file, std::chrono::milliseconds(0));
  first.reset();
  // Time enough for a writer that took the moved lock to have stored its
  // row in the copy under the copy's holder.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ReadDataSheet(file).size(), 1u) << "the writer wrote the copy while another held its lock";
  copyHolder.reset();
  const store_test::Finished finished = store_test::Collect(waiter, std::chrono::seconds(120));
  EXPECT_TRUE(store_test::ExitedWith(finished, 0)) << finished.output;
  EXPECT_EQ(ReadDataSheet(file).size(), 2u);
  EXPECT_EQ(ReadDataSheet(moved / kExperimentWorkbook).size(), 1u);
}

// ---- What libgsf says of a damaged file ------------------------------------

// Everything written to standard error while `action` runs.
std::string StandardErrorOf(const std::function<void()>& action) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(capture), STDERR_FILENO);
  action();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(capture);
  return text;
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

struct Damage {
  const char* name;
  std::size_t rows;  // from 2 MB on the file's globals are read first
  void (*damage)(std::vector<std::uint8_t>& bytes);
};

const Damage kDamages[] = {
    {"cut in half", 3, [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 2); }},
    {"cut in half, large", 40000, [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 2); }},
    {"allocation table sectors past the end", 3,
     [](std::vector<std::uint8_t>& b) {
       for (std::size_t at = 0x4C; at < 0x4C + 4 * 8; at += 4) PutU32(b, at, 0x00FFFF50 + static_cast<std::uint32_t>(at));
     }},
    {"allocation table sectors past the end, large", 20000,
     [](std::vector<std::uint8_t>& b) {
       for (std::size_t at = 0x4C; at < 0x4C + 4 * 8; at += 4) PutU32(b, at, 0x00FFFF50 + static_cast<std::uint32_t>(at));
     }},
    {"directory past the end", 3, [](std::vector<std::uint8_t>& b) { PutU32(b, 0x30, 0x00FFFFF0); }},
};

class DamagedWorkbookTest : public store_test::TempDirTest {};

// The user is told the store's own plain message, and nothing of libgsf's
// complaints reaches the terminal.
TEST_F(DamagedWorkbookTest, ReadingADamagedWorkbookWritesNothingToStandardError) {
  const fs::path file = dir_ / kExperimentWorkbook;
  for (const Damage& row : kDamages) {
    SCOPED_TRACE(row.name);
    fs::remove(file);
    MakeWorkbook(file, ExperimentTableStatement(), row.rows, ExperimentRow);
    std::vector<std::uint8_t> bytes = ReadBytes(file);
    row.damage(bytes);
    WriteBytes(file, bytes);
    std::string message;
    const std::string errors = StandardErrorOf([&] { message = AppendExperimentRow(file); });
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(message.starts_with(QuotedWorkbook(file) + "无法读取：")) << message;
    EXPECT_TRUE(message.ends_with("；文件没有改动。")) << message;
    EXPECT_EQ(ReadBytes(file), bytes);
  }
}

// ---- Error texts -----------------------------------------------------------

// Every error number the store can show is told in Chinese, the common
// ones in words, any other as its number.
TEST(SystemErrorTextTest, EveryErrorNumberIsToldInChinese) {
  const std::pair<int, const char*> words[] = {
      {ENOSPC, "磁盘空间不足"},  {ENOTDIR, "路径中有一项不是目录"}, {ENOTEMPTY, "目录不是空的"},
      {EXDEV, "不能跨文件系统移动"}, {ETXTBSY, "文件正被执行"},  {EINVAL, "参数无效"},
      {EAGAIN, "资源暂时不可用"}, {ESTALE, "网络文件句柄已失效"}, {ENXIO, "设备或地址不存在"},
      {ENODEV, "设备不存在"},     {EOVERFLOW, "数值太大，超出了范围"}, {EINTR, "操作被中断"},
      {EMLINK, "链接太多"},       {ENOMEM, "内存不足"},         {ECANCELED, "操作已取消"},
  };
  for (const auto& [error, text] : words) EXPECT_EQ(SystemErrorText(error), text) << error;
  EXPECT_EQ(SystemErrorText(4000), "系统错误 4000");
  for (int error = 1; error < 134; ++error) {
    const std::string text = SystemErrorText(error);
    EXPECT_EQ(text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << error << ": " << text;
  }
}

}  // namespace
