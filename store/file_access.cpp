#include "store/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <system_error>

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
};

[[noreturn]] void FailRead(std::string_view described, int error) {
  throw CDBException("无法读取" + std::string(described) + "：" + SystemErrorText(error) + "。");
}

std::string SaveFailure(const fs::path& file, int error) {
  return "无法保存" + QuotedWorkbook(file) + "：" + SystemErrorText(error) + "；工作簿保持原样。";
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

// Removes the temporaries of this user that runs killed while saving left
// beside the file: regular files of exactly our naming, and nothing else.
void RemoveLeftoverTemporaries(const fs::path& file) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(DirectoryOf(file).c_str()), ::closedir);
  if (!dir) return;  // the save itself will tell what is wrong
  const std::string prefix = TemporaryPrefix(file);
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsTemporaryName(entry->d_name, prefix)) leftovers.emplace_back(entry->d_name);
  }
  for (const std::string& name : leftovers) {
    struct stat status {};
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
    }
  }
}

// Creates a temporary beside the file. Returns 0 or the error number.
int CreateTemporary(const fs::path& file, mode_t mode, UniqueFd& out, fs::path& temporary) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string letters;
    if (const int error = RandomLetters(letters)) return error;
    fs::path candidate = DirectoryOf(file) / (TemporaryPrefix(file) + letters + std::string(kTemporarySuffix));
    out = UniqueFd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.Valid()) {
      temporary = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// A replacement is given the old file's owner and group where the process
// may set them (the owner only as root; a group only one it belongs to),
// and then its mode: changing the owner clears the set-id bits.
int KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return errno;
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return errno;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Writes and flushes a new temporary file, leaving its name in `temporary`
// (empty when none was made). Returns 0 or the error number.
int WriteTemporary(const fs::path& file, const ContentWriter& writeContents, fs::path& temporary) {
  struct stat old {};
  const bool replacing = ::stat(file.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) return errno;
  UniqueFd out;
  // Private until it carries the old file's owner and mode; a new
  // workbook takes the user's usual permissions.
  const mode_t createMode = replacing ? 0600 : 0666;
  if (const int error = CreateTemporary(file, createMode, out, temporary)) return error;
  if (replacing) {
    if (const int error = KeepOwnerAndMode(out.Get(), old)) return error;
  }
  if (const int error = writeContents(out.Get())) return error;
  if (::fsync(out.Get()) != 0) return errno;
  return out.Close();
}

int SyncDirectory(const fs::path& directory) {
  UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.Valid()) return errno;
  if (::fsync(dir.Get()) != 0) return errno;
  return dir.Close();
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
  return "系统错误 " + std::to_string(error) + "（" + std::generic_category().message(error) + "）";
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

std::optional<std::uintmax_t> RegularFileSize(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    FailRead(QuotedWorkbook(file), errno);
  }
  if (!S_ISREG(status.st_mode)) {
    throw CDBException(QuotedWorkbook(file) + "不是普通文件，不能作为工作簿打开。");
  }
  return static_cast<std::uintmax_t>(status.st_size);
}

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
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(in.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailRead(described, errno);
    if (got == 0) break;  // the file shrank meanwhile
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

void ReplaceFileAtomically(const fs::path& file, std::span<const std::uint8_t> bytes) {
  ReplaceFileAtomically(file, [bytes](int fd) { return WriteAll(fd, bytes); });
}

void ReplaceFileAtomically(const fs::path& file, const ContentWriter& writeContents) {
  RemoveLeftoverTemporaries(file);
  fs::path temporary;
  int error = 0;
  try {
    error = WriteTemporary(file, writeContents, temporary);
  } catch (...) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    throw;
  }
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    throw CDBException(SaveFailure(file, error));
  }
  if (const int syncError = SyncDirectory(DirectoryOf(file))) {
    throw CDBException(QuotedWorkbook(file) + "已经保存，但无法确认已写入磁盘：" +
                       SystemErrorText(syncError) + "。");
  }
}
