#include "store/workbook_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/exception.h"
#include "store/file_access.h"
#include "store/owner_files.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void FailLink(const fs::path& file, const std::string& what) {
  throw CDBException(QuotedWorkbook(file) + "是一个符号链接，" + what +
                     "；本次没有写入，也没有创建文件。");
}

std::string LinkTarget(const fs::path& link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length < 0) return {};
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// Asked either of a name (dirFd AT_FDCWD, path the name) or of an open
// file (dirFd the file, path empty, flags AT_EMPTY_PATH).
bool IsWriteProtected(const struct stat& status, int dirFd, const char* path, int flags) {
  constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
  if ((status.st_mode & kAnyWriteBit) == 0) return true;
  return ::faccessat(dirFd, path, W_OK, AT_EACCESS | flags) != 0 && (errno == EACCES || errno == EPERM);
}

[[noreturn]] void FailWriteProtected(const fs::path& file) {
  throw CDBException(QuotedWorkbook(file) + "是写保护（只读）的文件，本次没有写入。");
}

std::string OwnerText(const OtherOwner& owner) {
  if (owner.user.empty()) return owner.program;
  return owner.program + "（用户“" + owner.user + "”）";
}

}  // namespace

fs::path ResolveWorkbookFile(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return file;
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr),
                                                             std::free);
  if (resolved) return fs::path(resolved.get());
  const int error = errno;
  if (error == ENOENT) FailLink(file, "它指向的“" + LinkTarget(file) + "”不存在");
  FailLink(file, "无法找到它指向的文件：" + SystemErrorText(error));
}

std::optional<std::string> FolderRefusal(const fs::path& file) {
  std::error_code unknown;
  const fs::path folder = fs::absolute(file, unknown).parent_path();
  if (unknown || ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return std::nullopt;
  const char* why = nullptr;
  switch (errno) {
    case EACCES:
    case EPERM: why = "没有写入权限"; break;
    case EROFS: why = "只读文件系统"; break;
    default: return std::nullopt;
  }
  return "文件夹“" + folder.string() + "”不能写入（" + why + "）：" + file.filename().string() +
         " 无法记录。请换到可以写入的文件夹再启动程序。";
}

void RequireWritable(const fs::path& file) {
  if (const std::optional<std::string> refusal = FolderRefusal(file)) throw CDBException(*refusal);
  struct stat status {};
  if (::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      IsWriteProtected(status, AT_FDCWD, file.c_str(), 0)) {
    FailWriteProtected(file);
  }
  if (const std::optional<OtherOwner> owner = FindOtherOwner(file)) {
    throw CDBException(QuotedWorkbook(file) + "正在 " + OwnerText(*owner) +
                       " 中打开，请先在那里关闭它再试；本次没有写入。");
  }
}

void RequireWritable(const fs::path& file, const HeldFile& held) {
  if (IsWriteProtected(held.status, held.fd.Get(), "", AT_EMPTY_PATH)) FailWriteProtected(file);
}
