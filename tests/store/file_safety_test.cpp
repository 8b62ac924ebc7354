// What a careful user and a hostile neighbour can do to the files beside a
// workbook: write protection, links, things planted at the lock and
// temporary names, other programs' owner files. Each case runs a real
// appender process (as another user where the case needs one) and checks
// its message and that no other byte in the directory changed.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "store/file_access.h"
#include "store/file_lock.h"
#include "store/owner_files.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;
using store_test::Nobody;
using store_test::OtherUser;
using store_test::ReadDataSheet;

const char kWorkbook[] = "实验数据.xls";
const char kProtected[] = "是写保护（只读）的文件，本次没有写入。";
const char kFolderRefused[] =
    "文件夹“DIR”不能写入（没有写入权限）：实验数据.xls 无法记录。请换到可以写入的文件夹再启动程序。";


void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadText(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = store_test::ReadBytes(file);
  return {bytes.begin(), bytes.end()};
}

// A workbook with its table, made the ordinary way (its lock file too).
void MakeWorkbook(const fs::path& file) {
  ASSERT_EQ(WorkbookStore::TryRunStatement(file.string(), ExperimentTableStatement()), std::nullopt);
}

void GiveToNobody(const fs::path& file) {
  const OtherUser nobody = *Nobody();
  ASSERT_EQ(::lchown(file.c_str(), nobody.uid, nobody.gid), 0);
}

// Everything a directory holds, by relative path: a file's kind, mode,
// owner, size and a hash of its bytes; a link's target. Links are not followed.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    struct stat status {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0);
    std::string what = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + ":" +
                       std::to_string(status.st_gid);
    if (S_ISLNK(status.st_mode)) what += " -> " + fs::read_symlink(entry.path()).string();
    if (S_ISREG(status.st_mode)) {
      const std::string bytes = ReadText(entry.path());
      what += " " + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    entries[fs::relative(entry.path(), dir).string()] = what;
  }
  return entries;
}

// ---- The cases -------------------------------------------------------------

void ReadOnlyWorkbook(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  fs::permissions(dir / kWorkbook, fs::perms(0444));
}

void ReadOnlyWorkbookOfItsOwner(const fs::path& dir) {
  ReadOnlyWorkbook(dir);
  GiveToNobody(dir / kWorkbook);
}

// The directory lets anyone rename over the file; the file does not let
// the appender write it.
void OthersWorkbookInWorldWritableDirectory(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  fs::permissions(dir / kWorkbook, fs::perms(0644));
}

void SymlinkedWorkbook(const fs::path& dir) {
  fs::create_directory(dir / "real");
  MakeWorkbook(dir / "real" / kWorkbook);
  fs::create_symlink(fs::path("real") / kWorkbook, dir / kWorkbook);
}

void DanglingLink(const fs::path& dir) { fs::create_symlink("别处.xls", dir / kWorkbook); }

void SymlinkAtTheLockPath(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  fs::remove(dir / ".实验数据.xls.lock");
  fs::create_symlink("victim", dir / ".实验数据.xls.lock");
}

void FifoAtTheLockPath(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  fs::remove(dir / ".实验数据.xls.lock");
  ASSERT_EQ(::mkfifo((dir / ".实验数据.xls.lock").c_str(), 0644), 0);
}

// The old fixed name, and names of the temporaries' shape that are not
// this user's regular files: none may be removed, followed or written.
void PlantedTemporaryNames(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  WriteText(dir / ".实验数据.xls.tmp", "planted");
  WriteText(dir / "victim.txt", "keep me");
  fs::create_symlink("victim.txt", dir / ".实验数据.xls.AAAAAAAAAAAA.tmp");
  ASSERT_EQ(::mkfifo((dir / ".实验数据.xls.BBBBBBBBBBBB.tmp").c_str(), 0644), 0);
  fs::create_directory(dir / ".实验数据.xls.CCCCCCCCCCCC.tmp");
  WriteText(dir / ".实验数据.xls.CCCCCCCCCCCC.tmp" / "inside", "keep me too");
  if (Nobody()) {
    WriteText(dir / ".实验数据.xls.DDDDDDDDDDDD.tmp", "someone else's");
    GiveToNobody(dir / ".实验数据.xls.DDDDDDDDDDDD.tmp");
  }
}

// A folder the appender may read but not write, with a workbook in it or not.
void ReadOnlyFolderWithWorkbook(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  fs::permissions(dir, fs::perms(0555));
}
void ReadOnlyFolder(const fs::path& dir) { fs::permissions(dir, fs::perms(0555)); }

void OpenInLibreOffice(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  WriteText(dir / ".~lock.实验数据.xls#",
            "张三,labhost,zhang,21.12.2026 09:30,file:///home/zhang/.config/libreoffice/4;");
}

void OpenInExcel(const fs::path& dir) {
  MakeWorkbook(dir / kWorkbook);
  WriteText(dir / "~$实验数据.xls", std::string("\x05" "alice") + std::string(48, ' ') + std::string(8, '\0'));
}

struct FaultCase {
  const char* name;
  void (*plant)(const fs::path& dir);
  bool otherUser;       // the appender runs as nobody
  const char* message;  // what the refusal says; nullptr when the row is stored
  const char* gains;    // the file that gains the row when it is stored
};

const FaultCase kFaultCases[] = {
    {"0444 workbook", ReadOnlyWorkbook, false, kProtected, nullptr},
    {"0444 workbook of the appender", ReadOnlyWorkbookOfItsOwner, true, kProtected, nullptr},
    {"another user's 0644 workbook in a world-writable directory", OthersWorkbookInWorldWritableDirectory,
     true, kProtected, nullptr},
    {"symlinked workbook", SymlinkedWorkbook, false, nullptr, "real/实验数据.xls"},
    {"dangling link", DanglingLink, false, "是一个符号链接，它指向的“别处.xls”不存在；本次没有写入，也没有创建文件。",
     nullptr},
    {"symlink at the lock path", SymlinkAtTheLockPath, false,
     "的锁文件“DIR/.实验数据.xls.lock”是符号链接，不是普通文件；为安全起见没有使用它，本次没有写入。", nullptr},
    {"FIFO at the lock path", FifoAtTheLockPath, false,
     "的锁文件“DIR/.实验数据.xls.lock”是命名管道，不是普通文件；为安全起见没有使用它，本次没有写入。", nullptr},
    {"planted temporary names", PlantedTemporaryNames, false, nullptr, "实验数据.xls"},
    {"0555 folder holding the workbook", ReadOnlyFolderWithWorkbook, true, kFolderRefused, nullptr},
    {"0555 folder without a workbook", ReadOnlyFolder, true, kFolderRefused, nullptr},
    {"open in LibreOffice", OpenInLibreOffice, false,
     "正在 LibreOffice（用户“张三”） 中打开，请先在那里关闭它再试；本次没有写入。", nullptr},
    {"open in Excel", OpenInExcel, false,
     "正在 Microsoft Excel（用户“alice”） 中打开，请先在那里关闭它再试；本次没有写入。", nullptr},
};

std::string WithDirectory(std::string text, const fs::path& dir) {
  const std::string::size_type at = text.find("DIR");
  if (at != std::string::npos) text.replace(at, 3, dir.string());
  return text;
}

class FileSafetyTest : public store_test::TempDirTest {
 protected:
  // Plants the case in a directory of its own, appends one row there with
  // a real appender process, and checks what it said and what it changed.
  void RunCase(const FaultCase& c, int index) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(index);
    fs::create_directory(dir);
    if (c.otherUser) fs::permissions(dir, fs::perms(0777));
    c.plant(dir);
    if (HasFatalFailure()) return;
    const std::map<std::string, std::string> before = Snapshot(dir);

    std::vector<std::string> command;
    if (c.otherUser) {
      command = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", ChildForOthers()};
    } else {
      command = {QUORVEL_STORE_APPEND_CHILD};
    }
    command.insert(command.end(), {(dir / kWorkbook).string(), "1", "1", "0"});
    store_test::Child child = store_test::Spawn(command, true);
    const store_test::Finished finished = store_test::Collect(child, std::chrono::seconds(60));
    ASSERT_FALSE(finished.hung) << "the appender hung";

    std::map<std::string, std::string> after = Snapshot(dir);
    if (c.message != nullptr) {
      EXPECT_TRUE(store_test::ExitedWith(finished, 1)) << finished.output;
      EXPECT_NE(finished.output.find(WithDirectory(c.message, dir)), std::string::npos) << finished.output;
    } else {
      EXPECT_TRUE(store_test::ExitedWith(finished, 0)) << finished.output;
      EXPECT_EQ(ReadDataSheet(dir / c.gains).size(), 2u) << "the row did not reach " << c.gains;
      ASSERT_TRUE(before.contains(c.gains) && after.contains(c.gains));
      EXPECT_NE(after[c.gains], before.at(c.gains));
      after[c.gains] = before.at(c.gains);
    }
    EXPECT_EQ(after, before) << "another file in the directory changed";
  }

  // A copy of the appender that another user may run wherever this build lies.
  std::string ChildForOthers() {
    if (childCopy_.empty()) {
      childDir_.emplace("quorvel-child");
      fs::permissions(childDir_->Path(), fs::perms(0755));
      childCopy_ = (childDir_->Path() / "store_append_child").string();
      fs::copy_file(QUORVEL_STORE_APPEND_CHILD, childCopy_);
      fs::permissions(childCopy_, fs::perms(0755));
    }
    return childCopy_;
  }

  void TearDown() override {
    childDir_.reset();
    TempDirTest::TearDown();
  }

  std::optional<ScratchDir> childDir_;
  std::string childCopy_;
};

TEST_F(FileSafetyTest, FaultsChangeNothingButTheWorkbook) {
  int index = 0;
  for (const FaultCase& c : kFaultCases) {
    if (!c.otherUser) RunCase(c, index);
    ++index;
  }
}

TEST_F(FileSafetyTest, FaultsOfAnotherUserChangeNothing) {
  if (!Nobody()) GTEST_SKIP() << "switching to nobody:nogroup needs root";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";
  fs::permissions(dir_, fs::perms(0755));
  int index = 0;
  for (const FaultCase& c : kFaultCases) {
    if (c.otherUser) RunCase(c, index);
    ++index;
  }
}

// A replacement is the old file again as far as the system goes: its
// permission bits (not a set-id bit: see SetIdBitsTest), and (as root)
// owner and group, whether the new file has them from the start or not.
TEST_F(FileSafetyTest, ReplacementKeepsModeOwnerAndGroup) {
  const std::optional<OtherUser> nobody = Nobody();
  struct Owners {
    const char* what;
    uid_t owner;
    gid_t group;
  };
  std::vector<Owners> owners = {{"the user's own file", ::geteuid(), ::getegid()}};
  if (nobody) {
    owners.push_back({"another user's file", nobody->uid, nobody->gid});
    owners.push_back({"the user's own file in another group", ::geteuid(), nobody->gid});
  }
  for (const Owners& o : owners) {
    SCOPED_TRACE(o.what);
    for (const unsigned mode : {0600u, 0640u, 0604u, 02660u}) {
      SCOPED_TRACE(mode);
      const fs::path file = dir_ / (std::to_string(o.owner) + "-" + std::to_string(o.group) + "-" +
                                    std::to_string(mode) + ".xls");
      MakeWorkbook(file);
      ASSERT_EQ(::chown(file.c_str(), o.owner, o.group), 0);
      ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      ASSERT_EQ(WorkbookStore::TryRunStatement(file.string(), ExperimentRowStatement("第1次计算", 1, 2, 3, 4, 5)),
                std::nullopt);
      struct stat status {};
      ASSERT_EQ(::stat(file.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, mode & 0777);
      EXPECT_EQ(status.st_uid, o.owner);
      EXPECT_EQ(status.st_gid, o.group);
      EXPECT_EQ(ReadDataSheet(file).size(), 2u);
    }
  }
}

// Start-up's table creation is told to no one, so it never waits: a busy
// workbook is skipped at once.
TEST_F(FileSafetyTest, StartUpSkipsABusyWorkbookWithoutWaiting) {
  const std::string file = PathOf(kWorkbook);
  MakeWorkbook(file);
  const auto before = Snapshot(dir_);
  const FileLock holder = FileLock::Acquire(file, std::chrono::milliseconds(0));
  EXPECT_EQ(WorkbookStore::TryRunStatement(file, GridTableStatement(), WorkbookStore::WhenBusy::Skip),
            "工作簿“" + file + "”正被另一个程序（或本程序的另一个实例）使用，本次没有等待，也没有写入。");
  EXPECT_NO_THROW(WorkbookStore::RunStatement(file, GridTableStatement()));
  EXPECT_EQ(Snapshot(dir_), before);
}

TEST(OwnerFilesTest, UserNamesAreReadLeniently) {
  struct Case {
    const char* name;
    std::string content;
    std::string (*read)(std::string_view);
    const char* user;
  };
  const Case cases[] = {
      {"LibreOffice", "张三,host,zhang,21.12.2026 09:30,file:///x;", LibreOfficeOwnerUser, "张三"},
      {"LibreOffice without a name", ",host,zhang,21.12.2026 09:30,file:///x;", LibreOfficeOwnerUser, "zhang"},
      {"LibreOffice escaped comma", "Li\\, Wei,host,li,date,file:///x;", LibreOfficeOwnerUser, "Li, Wei"},
      {"LibreOffice control characters", "\x1b[31mevil\x07,h,u;", LibreOfficeOwnerUser, "[31mevil"},
      {"LibreOffice broken UTF-8", "\xe5\xbc\xa0\xff\xe4\xb8,h,u;", LibreOfficeOwnerUser, "张"},
      {"LibreOffice empty", "", LibreOfficeOwnerUser, ""},
      {"Excel", std::string("\x03" "bob") + std::string(50, ' '), ExcelOwnerUser, "bob"},
      {"Excel length past the end", "\x40" "bob", ExcelOwnerUser, ""},
      {"Excel not ASCII", "\x02\xd5\xc5", ExcelOwnerUser, ""},
      {"Excel empty", "", ExcelOwnerUser, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(c.content), c.user) << c.name;
  }
}

TEST(SidecarNames, TheProgramsOwnLockAndTemporaryNamesAreKnown) {
  struct Case {
    const char* name;
    const char* file;
    bool sidecar;
  };
  const Case cases[] = {
      {"a workbook's lock", ".实验数据.xls.lock", true},
      {"a results file's lock", ".r.csv.lock", true},
      {"a temporary of a save", ".r.csv.AbCdEf012345.tmp", true},
      {"a plain results file", "r.csv", false},
      {"a hidden results file", ".r.csv", false},
      {"a temporary with too few random letters", ".r.csv.AbCdEf01234.tmp", false},
      {"a temporary with a character outside the alphabet", ".r.csv.AbCdEf-12345.tmp", false},
      {"a lock of no name", "..lock", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSidecarName(c.file), c.sidecar);
  }
}

}  // namespace
