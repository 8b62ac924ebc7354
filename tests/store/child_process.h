// Runs a helper program of the store's tests as a child process and
// collects what it prints, for the tests that need another process (or
// another user) to hold, wait for or write a workbook.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace store_test {

struct Child {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output (and error, when asked)
};

inline Child Spawn(const std::vector<std::string>& command, bool withErrors) {
  int pipeEnds[2];
  EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Child child;
  EXPECT_EQ(::posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  child.output = pipeEnds[0];
  return child;
}

struct Finished {
  std::string output;
  int status = 0;
  bool hung = false;  // killed after the time it was given
};

// Everything the child printed, once it has ended; a child still running
// after `limit` is killed, so that a hang fails the test instead of
// stopping it.
inline Finished Collect(Child& child, std::chrono::seconds limit = std::chrono::seconds(120)) {
  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{child.output, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      ::kill(child.pid, SIGKILL);
      finished.hung = true;
      break;
    }
    const ssize_t got = ::read(child.output, buffer, sizeof buffer);
    if (got == 0) break;
    if (got > 0) finished.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(child.output);
  ::waitpid(child.pid, &finished.status, 0);
  return finished;
}

inline bool ExitedWith(const Finished& finished, int code) {
  return !finished.hung && WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == code;
}

}  // namespace store_test
