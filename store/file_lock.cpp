#include "store/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <thread>

#include "base/exception.h"

namespace fs = std::filesystem;

namespace {

// flock has no timeout, so a waiting connection polls.
constexpr std::chrono::milliseconds kPollInterval{5};

std::string DurationText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " 秒";
  return std::to_string(wait.count()) + " 毫秒";
}

}  // namespace

FileLock FileLock::Acquire(const fs::path& workbook, std::chrono::milliseconds wait) {
  const fs::path lockPath = SidecarPath(workbook, ".lock");
  UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.Valid()) {
    throw CDBException("无法打开" + QuotedWorkbook(workbook) + "的锁文件“" + lockPath.string() +
                       "”：" + SystemErrorText(errno) + "。");
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return FileLock(std::move(fd));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      throw CDBException("无法锁定" + QuotedWorkbook(workbook) + "：" + SystemErrorText(errno) + "。");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw CDBException(QuotedWorkbook(workbook) + "正被另一个程序（或本程序的另一个实例）使用，等待 " +
                         DurationText(wait) + "后仍未释放，本次没有写入。");
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}
