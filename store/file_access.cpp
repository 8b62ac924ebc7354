#include "store/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

#include "base/exception.h"

namespace fs = std::filesystem;

UniqueFd::~UniqueFd() { Close(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

int UniqueFd::Close() {
  if (m_fd < 0) return 0;
  const int result = ::close(std::exchange(m_fd, -1));
  return result == 0 ? 0 : errno;
}

namespace {

struct ErrorText {
  int error;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {EACCES, "没有访问权限"},
    {EPERM, "操作不被允许"},
    {ENOENT, "文件或目录不存在"},
    {ENOTDIR, "路径中有一项不是目录"},
    {EISDIR, "这是一个目录"},
    {ENOSPC, "磁盘空间不足"},
    {EDQUOT, "超出磁盘配额"},
    {EROFS, "文件系统是只读的"},
    {EFBIG, "文件太大"},
    {EIO, "磁盘读写出错"},
    {ENAMETOOLONG, "文件名太长"},
    {ELOOP, "符号链接层数太多"},
    {EMFILE, "打开的文件太多"},
    {ENFILE, "打开的文件太多"},
    {EBUSY, "文件正忙"},
    {EEXIST, "文件已存在"},
    {ENOTEMPTY, "目录不是空的"},
    {EXDEV, "不能跨文件系统移动"},
    {ETXTBSY, "文件正被执行"},
    {EINVAL, "参数无效"},
    {EAGAIN, "资源暂时不可用"},
    {EINTR, "操作被中断"},
    {ESTALE, "网络文件句柄已失效"},
    {ENXIO, "设备或地址不存在"},
    {ENODEV, "设备不存在"},
    {ENOMEDIUM, "驱动器中没有介质"},
    {EOVERFLOW, "数值太大，超出了范围"},
    {EMLINK, "链接太多"},
    {ENOMEM, "内存不足"},
    {ECANCELED, "操作已取消"},
    {EBADF, "文件描述符无效"},
    {ENOLCK, "没有可用的锁"},
    {EDEADLK, "会造成死锁"},
    {ENOSYS, "系统不支持这项操作"},
    {EOPNOTSUPP, "文件系统不支持这项操作"},
    {ETIMEDOUT, "操作超时"},
    {ENOTCONN, "网络连接已断开"},
    {EUCLEAN, "文件系统需要修复"},
    {EREMOTEIO, "远程读写出错"},
    {EPIPE, "管道已断开"},
    {ESPIPE, "文件不能定位"},
    {EFAULT, "地址无效"},
};

[[noreturn]] void FailRead(std::string_view described, int error) {
  throw CDBException("无法读取" + std::string(described) + "：" + SystemErrorText(error) + "。");
}

// The bytes of an open regular file from its start, as many as it holds
// while it is read.
template <class Bytes = std::vector<std::uint8_t>>
Bytes ReadWhole(int fd, const struct stat& status, std::string_view described) {
  Bytes bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailRead(described, errno);
    if (got == 0) break;  // the file shrank meanwhile
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

// How a save names its file in failure texts, and what it says stays as
// it was.
struct Naming {
  std::string file;  // 工作簿“<file>”, or as the caller described it
  const char* kept;  // 工作簿 or 文件
};

Naming WorkbookNaming(const fs::path& file) { return {QuotedWorkbook(file), "工作簿"}; }
Naming DescribedNaming(std::string_view described) { return {std::string(described), "文件"}; }

std::string SaveFailure(const Naming& naming, int error) {
  return "无法保存" + naming.file + "：" + SystemErrorText(error) + "；" + naming.kept + "保持原样。";
}

// ".<name>." + kRandomLength letters and digits + ".tmp".
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLength = 12;
constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names collide only when something already sits at a random name.
constexpr int kTemporaryAttempts = 16;

struct FileKind {
  mode_t type;
  const char* text;
};

constexpr FileKind kFileKinds[] = {
    {S_IFLNK, "符号链接"}, {S_IFIFO, "命名管道"}, {S_IFDIR, "目录"},
    {S_IFSOCK, "套接字"},  {S_IFCHR, "字符设备"}, {S_IFBLK, "块设备"},
};

std::string TemporaryPrefix(const fs::path& file) {
  std::string prefix = ".";
  prefix += file.filename().string();
  prefix += '.';
  return prefix;
}

// Unpredictable letters from the kernel's random source. Returns 0 or the
// error number.
int RandomLetters(std::string& letters) {
  unsigned char random[kRandomLength];
  std::size_t filled = 0;
  while (filled < sizeof random) {
    const ssize_t got = ::getrandom(random + filled, sizeof random - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    filled += static_cast<std::size_t>(got);
  }
  letters.clear();
  for (const unsigned char byte : random) letters += kRandomAlphabet[byte % kRandomAlphabet.size()];
  return 0;
}

bool IsTemporaryName(std::string_view name, const std::string& prefix) {
  if (name.size() != prefix.size() + kRandomLength + kTemporarySuffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view letters = name.substr(prefix.size(), kRandomLength);
  return letters.find_first_not_of(kRandomAlphabet) == std::string_view::npos;
}

// Locks or tries to lock the whole file, shared or exclusive, without
// waiting. Returns 0 or the error number (EAGAIN: someone holds it).
int LockWholeFile(int fd, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return 0;
  return errno == EACCES ? EAGAIN : errno;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file still has that name; `opened` is what fstat told
// of it.
bool StillAtName(int fd, const fs::path& name, struct stat& opened) {
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(opened, named);
}

// A regular file of this user at that name in the directory.
bool IsOwnRegularFile(int dirFd, const char* name, struct stat& status) {
  return ::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
         status.st_uid == ::geteuid();
}

// Removes the temporary of that name if no writer holds it: its writer
// died while saving. A live writer holds its lock until its temporary has
// its final name, so the lock taken here proves the temporary abandoned
// as long as the name still stands for the file locked.
void RemoveIfAbandoned(int dirFd, const char* name) {
  struct stat status {};
  if (!IsOwnRegularFile(dirFd, name, status)) return;
  const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, status)) return;
  if (LockWholeFile(fd.Get(), F_RDLCK) != 0) return;  // its writer is alive
  if (!IsOwnRegularFile(dirFd, name, status) || !SameFile(status, opened)) return;
  ::unlinkat(dirFd, name, 0);
}

// Removes the temporaries of this user that runs killed while saving left
// beside the file: regular files of exactly our naming that no writer
// holds, and nothing else.
void RemoveLeftoverTemporaries(const fs::path& file) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(DirectoryOf(file).c_str()), ::closedir);
  if (!dir) return;  // the save itself will tell what is wrong
  const std::string prefix = TemporaryPrefix(file);
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsTemporaryName(entry->d_name, prefix)) leftovers.emplace_back(entry->d_name);
  }
  for (const std::string& name : leftovers) RemoveIfAbandoned(::dirfd(dir.get()), name.c_str());
}

// Creates a temporary beside the file and locks it; `created` is what
// fstat told of it. Returns 0 or the error number.
int CreateTemporary(const fs::path& file, mode_t mode, UniqueFd& out, fs::path& temporary,
                    struct stat& created) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string letters;
    if (const int error = RandomLetters(letters)) return error;
    fs::path candidate = DirectoryOf(file) / (TemporaryPrefix(file) + letters + std::string(kTemporarySuffix));
    out = UniqueFd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out.Valid()) {
      if (errno != EEXIST) return errno;
      continue;
    }
    const int error = LockWholeFile(out.Get(), F_WRLCK);
    if (error != 0 && error != EAGAIN) {
      ::unlink(candidate.c_str());
      return error;
    }
    // Another run's clean-up may have taken it for abandoned between the
    // creation and the lock, and holds it or has removed it: then another
    // name is tried. Once locked here and still at its name, no clean-up
    // removes it.
    if (error == 0 && StillAtName(out.Get(), candidate, created)) {
      temporary = std::move(candidate);
      return 0;
    }
  }
  return EEXIST;
}

// A replacement is given the old file's owner and group where the process
// may set them (the owner only as root; a group only one it belongs to),
// and then its permission bits: never a set-id or sticky bit, which would
// make the store's new file a program someone marked to run as its owner.
// A new file that has the old one's owner and group already, as one the
// file's own user saves does, is given them no second time; the change of
// owner would clear no bits either, the new file having no set-id bit.
int KeepOwnerAndMode(int fd, const struct stat& old, const struct stat& created) {
  const bool sameOwner = created.st_uid == old.st_uid && created.st_gid == old.st_gid;
  if (!sameOwner && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return errno;
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return errno;
  }
  return ::fchmod(fd, old.st_mode & 0777) == 0 ? 0 : errno;
}

// What the new file replaces: with a lock check, the file the caller holds
// under its lock (none when `held` is null); without one, whatever the name
// stands for when the save begins; when createOnly, no file at all, so
// that a name taken meanwhile is kept.
struct Replaced {
  const LockCheck* stillLocked = nullptr;
  const struct stat* held = nullptr;
  bool createOnly = false;
};

// Whether the name still stands for the file the caller holds, or for
// nothing when it held none.
bool StillNamed(const fs::path& file, const struct stat* held) {
  struct stat now {};
  if (::lstat(file.c_str(), &now) != 0) return errno == ENOENT && held == nullptr;
  return held != nullptr && SameFile(now, *held);
}

int SyncDirectory(const fs::path& directory) {
  UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.Valid()) return errno;
  if (::fsync(dir.Get()) != 0) return errno;
  return dir.Close();
}

// Right before the rename: the caller's lock must still keep everyone
// else out, and then the name must still stand for what the caller read,
// or the save would undo what someone else stored. Otherwise the
// temporary goes.
void RequireStillTheHeldFile(const fs::path& file, const Replaced& replaced, const Naming& naming,
                             const fs::path& temporary) {
  const char* fault = nullptr;
  try {
    if (!(*replaced.stillLocked)()) {
      fault = "它的锁文件在保存时被删除或替换，无法确认没有别的程序同时写入";
    } else if (!StillNamed(file, replaced.held)) {
      fault = "它在本次连接打开之后被移走或换成了别的文件";
    }
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (fault == nullptr) return;
  ::unlink(temporary.c_str());
  throw CDBException("无法保存" + naming.file + "：" + fault + "，为安全起见没有保存；所有文件保持原样。");
}

// Gives the temporary its final name; when createOnly, only a name that
// nothing holds (EEXIST otherwise). Returns 0 or -1 with errno set.
int Rename(const fs::path& temporary, const fs::path& file, bool createOnly) {
  if (!createOnly) return ::rename(temporary.c_str(), file.c_str());
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system that cannot refuse in the rename refuses in a link.
  if (::link(temporary.c_str(), file.c_str()) != 0) return -1;
  ::unlink(temporary.c_str());
  return 0;
}

ContentWriter BytesWriter(std::span<const std::uint8_t> bytes) {
  return [bytes](int fd) { return WriteAll(fd, bytes); };
}

// Begins a save: removes what earlier runs left, then makes the temporary
// and gives it the owner and mode of the file it replaces (none when
// createOnly, or when the name stands for no regular file). Leaves its
// name in `temporary` (empty when none was made). Returns 0 or the error
// number.
int BeginSave(const fs::path& file, const Replaced& replaced, UniqueFd& out, fs::path& temporary) {
  RemoveLeftoverTemporaries(file);
  struct stat looked {};
  const struct stat* old = replaced.held;
  // The name itself, not what a link there points to: the rename replaces
  // the link, so a link's target lends the new file nothing.
  if (replaced.stillLocked == nullptr && !replaced.createOnly) {
    if (::lstat(file.c_str(), &looked) == 0) {
      if (S_ISREG(looked.st_mode)) old = &looked;
    } else if (errno != ENOENT) {
      return errno;
    }
  }
  // Private until it carries the old file's owner and mode; a new
  // workbook takes the user's usual permissions.
  const mode_t createMode = old != nullptr ? 0600 : 0666;
  struct stat created {};
  if (const int error = CreateTemporary(file, createMode, out, temporary, created)) return error;
  return old != nullptr ? KeepOwnerAndMode(out.Get(), *old, created) : 0;
}

// Flushes the written temporary to the disk and closes it, leaving in
// `hold` a descriptor that keeps its lock until the caller lets go: the
// lock belongs to the open file, which the second descriptor keeps open
// past the rename while the first is closed to learn of a failed write
// that only the close reports. Returns 0 or the error number.
int FlushTemporary(UniqueFd& out, UniqueFd& hold) {
  if (::fsync(out.Get()) != 0) return errno;
  hold = UniqueFd(::fcntl(out.Get(), F_DUPFD_CLOEXEC, 0));
  if (!hold.Valid()) return errno;
  return out.Close();
}

// Removes the temporary, if one was made, and forgets its name.
void Discard(fs::path& temporary) {
  if (!temporary.empty()) ::unlink(temporary.c_str());
  temporary.clear();
}

// Ends a save begun with BeginSave whose writing failed with `error` (0:
// it did not): flushes the temporary and gives it the file's name, or
// removes it and throws, the file as it was.
void EndSave(const fs::path& file, const Naming& naming, const Replaced& replaced, UniqueFd& out,
             fs::path& temporary, int error) {
  UniqueFd hold;  // the temporary's lock, kept until it has its final name
  if (error == 0) error = FlushTemporary(out, hold);
  if (error == 0 && replaced.stillLocked != nullptr) RequireStillTheHeldFile(file, replaced, naming, temporary);
  if (error == 0 && Rename(temporary, file, replaced.createOnly) != 0) error = errno;
  if (error != 0) {
    Discard(temporary);
    throw CDBException(SaveFailure(naming, error));
  }
  temporary.clear();  // it has its final name: nothing to clean up now
  hold.Close();
  if (const int syncError = SyncDirectory(DirectoryOf(file))) {
    throw CDBException(naming.file + "已经保存，但无法确认已写入磁盘：" + SystemErrorText(syncError) + "。");
  }
}

void Replace(const fs::path& file, const ContentWriter& writeContents, const Naming& naming,
             const Replaced& replaced) {
  UniqueFd out;
  fs::path temporary;
  int error = 0;
  try {
    error = BeginSave(file, replaced, out, temporary);
    if (error == 0) error = writeContents(out.Get());
  } catch (...) {
    Discard(temporary);
    throw;
  }
  EndSave(file, naming, replaced, out, temporary, error);
}

}  // namespace

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string SystemErrorText(int error) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.error == error) return entry.text;
  }
  return "系统错误 " + std::to_string(error);
}

fs::path DirectoryOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

fs::path SidecarPath(const fs::path& file, std::string_view suffix) {
  std::string name = ".";
  name += file.filename().string();
  name += suffix;
  return DirectoryOf(file) / name;
}

std::string FileKindText(unsigned mode) {
  for (const FileKind& kind : kFileKinds) {
    if ((mode & S_IFMT) == kind.type) return kind.text;
  }
  return "特殊文件";
}

bool IsSidecarName(std::string_view name) {
  if (!name.starts_with('.')) return false;
  if (name.ends_with(kLockSuffix) && name.size() > 1 + kLockSuffix.size()) return true;
  // ".<name>." + the random letters + ".tmp", for a name of at least one character.
  const std::size_t tail = 1 + kRandomLength + kTemporarySuffix.size();
  if (name.size() < 2 + tail) return false;
  const std::string prefix(name.substr(0, name.size() - kRandomLength - kTemporarySuffix.size()));
  return prefix.ends_with('.') && IsTemporaryName(name, prefix);
}

std::string QuotedWorkbook(const fs::path& file) { return "工作簿“" + file.string() + "”"; }

std::optional<std::vector<std::uint8_t>> ReadFileIfExists(const fs::path& file) {
  const std::string described = QuotedWorkbook(file);
  return ReadFileIfExists(file, described, std::numeric_limits<std::uintmax_t>::max());
}

std::optional<std::vector<std::uint8_t>> ReadFileIfExists(const fs::path& file, std::string_view described,
                                                          std::uintmax_t maxBytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
  // below as no regular file.
  UniqueFd in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in.Valid()) {
    if (errno == ENOENT) return std::nullopt;
    FailRead(described, errno);
  }
  struct stat status {};
  if (::fstat(in.Get(), &status) != 0) FailRead(described, errno);
  if (!S_ISREG(status.st_mode)) {
    throw CDBException(std::string(described) + "是" + FileKindText(status.st_mode) +
                       "，不是普通文件，不能读取。");
  }
  if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
    throw CDBException(std::string(described) + "有 " + std::to_string(status.st_size) + " 字节，超过了可以读取的 " +
                       std::to_string(maxBytes) + " 字节。");
  }
  return ReadWhole(in.Get(), status, described);
}

void ReplaceFileAtomically(const fs::path& file, std::span<const std::uint8_t> bytes) {
  Replace(file, BytesWriter(bytes), WorkbookNaming(file), {});
}

void ReplaceFileAtomically(const fs::path& file, std::span<const std::uint8_t> bytes,
                           std::string_view described) {
  Replace(file, BytesWriter(bytes), DescribedNaming(described), {});
}

void ReplaceFileAtomically(const fs::path& file, const ContentWriter& writeContents, std::string_view described) {
  Replace(file, writeContents, DescribedNaming(described), {});
}

void CreateFileAtomically(const fs::path& file, std::span<const std::uint8_t> bytes, std::string_view described) {
  Replace(file, BytesWriter(bytes), DescribedNaming(described), {.createOnly = true});
}

void ReplaceHeldFile(const fs::path& file, const HeldFile* held, const LockCheck& stillLocked,
                     const ContentWriter& writeContents) {
  Replace(file, writeContents, WorkbookNaming(file),
          {.stillLocked = &stillLocked, .held = held != nullptr ? &held->status : nullptr});
}

StreamedReplacement::StreamedReplacement(fs::path file, std::string_view described)
    : m_file(std::move(file)), m_described(described) {
  try {
    m_error = BeginSave(m_file, {}, m_out, m_temporary);
  } catch (...) {
    Discard(m_temporary);
    throw;
  }
}

StreamedReplacement::~StreamedReplacement() { Discard(m_temporary); }

void StreamedReplacement::Write(std::span<const std::uint8_t> bytes) {
  if (m_error == 0) m_error = WriteAll(m_out.Get(), bytes);
}

void StreamedReplacement::Finish() {
  EndSave(m_file, DescribedNaming(m_described), {}, m_out, m_temporary, m_error);
}

std::optional<HeldFile> OpenHeldFile(const fs::path& file) {
  HeldFile held;
  held.fd = UniqueFd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!held.fd.Valid()) {
    const int error = errno;
    if (error == ENOENT) return std::nullopt;
    struct stat status {};
    if (error == ELOOP && ::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      throw CDBException(QuotedWorkbook(file) + "在检查之后被换成了符号链接，为安全起见没有使用它；本次没有写入。");
    }
    FailRead(QuotedWorkbook(file), error);
  }
  if (::fstat(held.fd.Get(), &held.status) != 0) FailRead(QuotedWorkbook(file), errno);
  if (!S_ISREG(held.status.st_mode)) {
    throw CDBException(QuotedWorkbook(file) + "不是普通文件，不能作为工作簿打开。");
  }
  return held;
}

UnclearedBytes ReadHeldFile(const HeldFile& held, const fs::path& file) {
  struct stat status {};
  if (::fstat(held.fd.Get(), &status) != 0) FailRead(QuotedWorkbook(file), errno);
  return ReadWhole<UnclearedBytes>(held.fd.Get(), status, QuotedWorkbook(file));
}
