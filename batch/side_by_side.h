// Jobs run side by side in forked copies of this process, for work whose
// library keeps to one thread (the reports' drawing): each copy has its own.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace batch {

// The cores this process may run on.
std::size_t UsableCores();

// What a job failed at, or nullopt when it was done.
using Job = std::function<std::optional<std::string>(std::size_t job)>;

// Runs jobs 0 to count - 1 and gives each one's outcome, in job order. With
// more than one process, and while this process has one thread (a fork
// copies only the calling thread, so a copy of a process with more could
// find a lock held for ever), the jobs are shared among that many forked
// copies; else they run here, one after the other. A copy that ends before
// telling a job's outcome fails that job alone: the jobs after it go to a
// new copy.
std::vector<std::optional<std::string>> RunSideBySide(std::size_t count, std::size_t processes, const Job& job);

// The outcome of a job whose process ended before telling it.
inline constexpr char kProcessEnded[] = "绘制该报告的进程意外结束";

}  // namespace batch
