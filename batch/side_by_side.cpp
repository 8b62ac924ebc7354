#include "batch/side_by_side.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace batch {
namespace {

// A job's outcome as a copy tells it on its pipe: done, or failed followed
// by the failure's length and its bytes.
constexpr char kDone = 'D';
constexpr char kFailed = 'F';
using Length = std::uint32_t;

// A fork copies only the calling thread.
bool SingleThreaded() {
  std::error_code error;
  std::size_t threads = 0;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
       task.increment(error)) {
    ++threads;
  }
  return !error && threads == 1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string Told(const std::optional<std::string>& outcome) {
  if (!outcome) return std::string(1, kDone);
  const auto length = static_cast<Length>(outcome->size());
  std::string told(1, kFailed);
  told.append(reinterpret_cast<const char*>(&length), sizeof length);
  return told + *outcome;
}

// In a copy: its jobs in turn, each outcome told as soon as it is known,
// then the copy ends without running this process's exit handlers.
[[noreturn]] void RunCopy(int fd, const std::vector<std::size_t>& jobs, const Job& job) {
  for (std::size_t j : jobs) {
    if (!WriteAll(fd, Told(job(j)))) ::_exit(1);
  }
  ::_exit(0);
}

struct Copy {
  pid_t pid = -1;
  int fd = -1;  // the pipe's end it tells its outcomes on
  std::vector<std::size_t> jobs;
  std::size_t told = 0;  // of its jobs
  std::string unread;    // what it wrote beyond the last whole outcome
};

std::optional<Copy> StartCopy(std::vector<std::size_t> jobs, const Job& job) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(ends[0]);
    RunCopy(ends[1], jobs, job);
  }
  ::close(ends[1]);
  return Copy{pid, ends[0], std::move(jobs), 0, {}};
}

// Takes the whole outcomes out of what the copy has written.
void TakeOutcomes(Copy& copy, std::vector<std::optional<std::string>>& outcomes) {
  std::string_view unread = copy.unread;
  while (copy.told < copy.jobs.size() && !unread.empty()) {
    std::optional<std::string>& outcome = outcomes[copy.jobs[copy.told]];
    if (unread.front() == kDone) {
      outcome = std::nullopt;
      unread.remove_prefix(1);
    } else {
      Length length = 0;
      if (unread.size() < 1 + sizeof length) break;
      std::memcpy(&length, unread.data() + 1, sizeof length);
      if (unread.size() - 1 - sizeof length < length) break;
      outcome = std::string(unread.substr(1 + sizeof length, length));
      unread.remove_prefix(1 + sizeof length + length);
    }
    ++copy.told;
  }
  copy.unread.erase(0, copy.unread.size() - unread.size());
}

// Closes the copy's pipe and waits for it; gives the jobs it did not get to,
// after failing the one it ended in.
std::vector<std::size_t> EndCopy(Copy& copy, std::vector<std::optional<std::string>>& outcomes) {
  ::close(copy.fd);
  while (::waitpid(copy.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (copy.told == copy.jobs.size()) return {};
  outcomes[copy.jobs[copy.told]] = kProcessEnded;
  return {copy.jobs.begin() + static_cast<std::ptrdiff_t>(copy.told) + 1, copy.jobs.end()};
}

}  // namespace

std::size_t UsableCores() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cores)));
}

std::vector<std::optional<std::string>> RunSideBySide(std::size_t count, std::size_t processes, const Job& job) {
  std::vector<std::optional<std::string>> outcomes(count);
  const std::size_t copies = std::min(processes, count);
  std::vector<std::size_t> here;  // jobs no copy could be started for
  std::vector<Copy> running;
  const auto start = [&](std::vector<std::size_t> jobs) {
    if (jobs.empty()) return;
    if (std::optional<Copy> copy = StartCopy(jobs, job)) {
      running.push_back(std::move(*copy));
    } else {
      here.insert(here.end(), jobs.begin(), jobs.end());
    }
  };
  if (copies > 1 && SingleThreaded()) {
    // Every copy-th job to each copy: neighbouring samples cost alike.
    for (std::size_t c = 0; c < copies; ++c) {
      std::vector<std::size_t> jobs;
      for (std::size_t j = c; j < count; j += copies) jobs.push_back(j);
      start(std::move(jobs));
    }
  } else {
    for (std::size_t j = 0; j < count; ++j) here.push_back(j);
  }
  while (!running.empty()) {
    std::vector<pollfd> pipes;
    for (const Copy& copy : running) pipes.push_back({copy.fd, POLLIN, 0});
    if (::poll(pipes.data(), pipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      // Without poll every pipe is read in turn, each read waiting.
      for (pollfd& pipe : pipes) pipe.revents = POLLIN;
    }
    for (std::size_t i = running.size(); i-- > 0;) {
      if (pipes[i].revents == 0) continue;
      Copy& copy = running[i];
      char buffer[4096];
      const ssize_t got = ::read(copy.fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        copy.unread.append(buffer, static_cast<std::size_t>(got));
        TakeOutcomes(copy, outcomes);
        continue;
      }
      std::vector<std::size_t> rest = EndCopy(copy, outcomes);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      start(std::move(rest));
    }
  }
  for (std::size_t j : here) outcomes[j] = job(j);
  return outcomes;
}

}  // namespace batch
