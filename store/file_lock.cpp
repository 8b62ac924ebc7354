#include "store/file_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#include "base/exception.h"

namespace fs = std::filesystem;

namespace {

// A waiting lock has no timeout: a timer of the waiting thread sends it
// this signal, whose handler does nothing, so that the wait returns EINTR.
int WakeSignal() { return SIGRTMIN + 4; }

// After the first shot the timer goes on firing, so that a shot that lands
// just before the wait starts sleeping cannot leave it sleeping for good.
constexpr std::chrono::milliseconds kWakeRepeat{50};

void IgnoreWake(int) {}

void InstallWakeHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = IgnoreWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the signal must end the sleeping wait
    ::sigaction(WakeSignal(), &action, nullptr);
  });
}

timespec ToTimespec(std::chrono::nanoseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

// Signals the calling thread, and no other, once `first` has passed and
// then every kWakeRepeat, until destroyed. The signal is unblocked in this
// thread meanwhile.
class WakeTimer {
 public:
  explicit WakeTimer(std::chrono::nanoseconds first) {
    InstallWakeHandler();
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, WakeSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &wake, &m_savedMask);
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = WakeSignal();
    event._sigev_un._tid = ::gettid();  // glibc names no field for it
    if (::timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0) {
      m_error = errno;
      return;
    }
    m_armed = true;
    itimerspec shots {};
    shots.it_value = ToTimespec(std::max(first, std::chrono::nanoseconds(1)));
    shots.it_interval = ToTimespec(kWakeRepeat);
    if (::timer_settime(m_timer, 0, &shots, nullptr) != 0) m_error = errno;
  }
  ~WakeTimer() {
    if (m_armed) ::timer_delete(m_timer);
    ::pthread_sigmask(SIG_SETMASK, &m_savedMask, nullptr);
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  int Error() const { return m_error; }

 private:
  timer_t m_timer {};
  bool m_armed = false;
  int m_error = 0;
  sigset_t m_savedMask {};
};

std::string DurationText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " 秒";
  return std::to_string(wait.count()) + " 毫秒";
}

std::string LockFileText(const fs::path& workbook, const fs::path& lockPath) {
  return QuotedWorkbook(workbook) + "的锁文件“" + lockPath.string() + "”";
}

[[noreturn]] void FailLock(const fs::path& workbook, int error) {
  throw CDBException("无法锁定" + QuotedWorkbook(workbook) + "：" + SystemErrorText(error) + "。");
}

[[noreturn]] void FailBusy(const fs::path& workbook, std::chrono::milliseconds wait) {
  const std::string inUse = QuotedWorkbook(workbook) + "正被另一个程序（或本程序的另一个实例）使用，";
  if (wait.count() == 0) throw CDBException(inUse + "本次没有等待，也没有写入。");
  throw CDBException(inUse + "等待 " + DurationText(wait) + "后仍未释放，本次没有写入。");
}

// Something planted at the lock file's name is never followed, waited on
// or written: the user is told what it is and where.
[[noreturn]] void FailNotRegular(const fs::path& workbook, const fs::path& lockPath, mode_t mode) {
  throw CDBException(LockFileText(workbook, lockPath) + "是" + FileKindText(mode) +
                     "，不是普通文件；为安全起见没有使用它，本次没有写入。请删除它后再试。");
}

// The lock file opened, and what fstat told of it: an open file keeps its
// device and inode, so that is asked once.
struct OpenedLockFile {
  UniqueFd fd;
  struct stat status {};
};

OpenedLockFile OpenLockFile(const fs::path& workbook, const fs::path& lockPath) {
  // O_NOFOLLOW refuses a link without creating anything at its target;
  // O_NONBLOCK keeps a FIFO from holding the open. Opened for writing only
  // because exclusive byte locks need it: nothing is ever written to it.
  UniqueFd fd(
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.Valid()) {
    const int error = errno;
    struct stat status {};
    if (::lstat(lockPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      FailNotRegular(workbook, lockPath, status.st_mode);
    }
    throw CDBException("无法打开" + LockFileText(workbook, lockPath) + "：" + SystemErrorText(error) +
                       "。");
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) FailLock(workbook, errno);
  if (!S_ISREG(status.st_mode)) FailNotRegular(workbook, lockPath, status.st_mode);
  return {std::move(fd), status};
}

// The lock file's two bytes: waiters queue on the first and then wait for
// the second, which is the lock itself; a holder that comes back at once
// has to queue behind the waiter already there.
constexpr off_t kQueueByte = 0;
constexpr off_t kLockByte = 1;

// Sets or clears (F_UNLCK) an exclusive lock on one byte, waiting or not.
// Returns 0 or the error number.
int LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0 ? 0 : errno;
}

// Waits for one byte until the deadline; the caller's WakeTimer ends each
// sleep. True when locked.
bool WaitForByte(int fd, off_t byte, std::chrono::steady_clock::time_point deadline,
                 const fs::path& workbook) {
  for (;;) {
    const int error = LockByte(fd, byte, F_WRLCK, true);
    if (error == 0) return true;
    if (error != EINTR) FailLock(workbook, error);
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// Takes one byte if it is free. True when locked.
bool TryLockByte(int fd, off_t byte, const fs::path& workbook) {
  const int error = LockByte(fd, byte, F_WRLCK, false);
  if (error == 0) return true;
  if (error == EAGAIN || error == EACCES) return false;
  FailLock(workbook, error);
}

// True when locked; false when the holder kept it past the wait.
bool LockWithin(int fd, std::chrono::milliseconds wait, const fs::path& workbook) {
  if (wait.count() <= 0) return TryLockByte(fd, kLockByte, workbook);
  // A lock nobody holds or waits for is taken at once, without the wake
  // timer.
  if (TryLockByte(fd, kQueueByte, workbook) && TryLockByte(fd, kLockByte, workbook)) {
    LockByte(fd, kQueueByte, F_UNLCK, false);
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const WakeTimer timer(wait);
  if (timer.Error() != 0) FailLock(workbook, timer.Error());
  // A queue byte taken just now is granted again at once: the locks of one
  // open file never conflict.
  if (!WaitForByte(fd, kQueueByte, deadline, workbook)) return false;
  const bool locked = WaitForByte(fd, kLockByte, deadline, workbook);
  LockByte(fd, kQueueByte, F_UNLCK, false);
  return locked;
}

// A lock proves anything only on the file that has the lock file's name:
// one deleted (or moved away with its directory, a copy put back) locks
// out no one who opens the name afresh.
// `locked` is what fstat told of the locked file.
bool LockedFileAtItsName(const struct stat& locked, const fs::path& lockPath, const fs::path& workbook) {
  struct stat named {};
  if (::lstat(lockPath.c_str(), &named) != 0) {
    if (errno == ENOENT) return false;
    FailLock(workbook, errno);
  }
  return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// Someone who keeps deleting or replacing the lock file can keep a lock
// from being proved; this many tries tell that apart from bad luck.
constexpr int kLockFileAttempts = 100;

}  // namespace

FileLock FileLock::Acquire(const fs::path& workbook, std::chrono::milliseconds wait) {
  const fs::path lockPath = SidecarPath(workbook, kLockSuffix);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
    OpenedLockFile opened = OpenLockFile(workbook, lockPath);
    // A lock taken again waits only for what is left of the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto waitNow = attempt == 0 ? wait : std::max(std::chrono::milliseconds(0), left);
    if (!LockWithin(opened.fd.Get(), waitNow, workbook)) FailBusy(workbook, wait);
    if (LockedFileAtItsName(opened.status, lockPath, workbook)) {
      return FileLock(std::move(opened.fd), opened.status, workbook, lockPath);
    }
  }
  throw CDBException(LockFileText(workbook, lockPath) + "一再被删除或替换，无法确认已锁定工作簿；本次没有写入。");
}

bool FileLock::HoldAgainAtItsName() {
  if (LockedFileAtItsName(m_status, m_lockPath, m_workbook)) return true;
  OpenedLockFile opened = OpenLockFile(m_workbook, m_lockPath);
  if (!TryLockByte(opened.fd.Get(), kLockByte, m_workbook) ||
      !LockedFileAtItsName(opened.status, m_lockPath, m_workbook)) {
    return false;
  }
  m_fd = std::move(opened.fd);
  m_status = opened.status;
  return true;
}
