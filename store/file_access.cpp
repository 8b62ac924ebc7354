#include "store/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

fs::path DirectoryOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

[[noreturn]] void FailRead(const fs::path& file, int error) {
  throw CDBException("无法读取" + QuotedWorkbook(file) + "：" + SystemErrorText(error) + "。");
}

std::string SaveFailure(const fs::path& file, int error) {
  return "无法保存" + QuotedWorkbook(file) + "：" + SystemErrorText(error) + "；工作簿保持原样。";
}

// A new file keeps the permissions of the file it replaces.
int KeepPermissions(int fd, const fs::path& file) {
  struct stat old {};
  if (::stat(file.c_str(), &old) != 0) return errno == ENOENT ? 0 : errno;
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Writes and flushes the temporary file. Returns 0 or the error number.
int WriteTemporary(const fs::path& temporary, const fs::path& file,
                   const ContentWriter& writeContents) {
  // A temporary left by a process that died while saving is stale: the
  // caller holds the workbook's lock.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return errno;
  UniqueFd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out.Valid()) return errno;
  if (const int error = KeepPermissions(out.Get(), file)) return error;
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

fs::path SidecarPath(const fs::path& file, std::string_view suffix) {
  std::string name = ".";
  name += file.filename().string();
  name += suffix;
  return DirectoryOf(file) / name;
}

std::string QuotedWorkbook(const fs::path& file) { return "工作簿“" + file.string() + "”"; }

bool RegularFileExists(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    FailRead(file, errno);
  }
  if (!S_ISREG(status.st_mode)) {
    throw CDBException(QuotedWorkbook(file) + "不是普通文件，不能作为工作簿打开。");
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> ReadFileIfExists(const fs::path& file) {
  UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Valid()) {
    if (errno == ENOENT) return std::nullopt;
    FailRead(file, errno);
  }
  struct stat status {};
  if (::fstat(in.Get(), &status) != 0) FailRead(file, errno);
  if (!S_ISREG(status.st_mode)) {
    throw CDBException(QuotedWorkbook(file) + "不是普通文件，不能作为工作簿打开。");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(in.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailRead(file, errno);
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
  const fs::path temporary = SidecarPath(file, ".tmp");
  int error = 0;
  try {
    error = WriteTemporary(temporary, file, writeContents);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    throw CDBException(SaveFailure(file, error));
  }
  if (const int syncError = SyncDirectory(DirectoryOf(file))) {
    throw CDBException(QuotedWorkbook(file) + "已经保存，但无法确认已写入磁盘：" +
                       SystemErrorText(syncError) + "。");
  }
}
