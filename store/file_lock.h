// The inter-process lock of one workbook: flock on a sidecar file beside it
// (".<name>.lock"), because saving replaces the workbook's own file by
// rename and a lock on its inode would not outlive the save.
#pragma once

#include <chrono>
#include <filesystem>

#include "store/file_access.h"

class FileLock {
 public:
  FileLock() = default;

  // Locks the workbook, creating its lock file when missing, waiting at
  // most `wait` for another holder. Throws CDBException naming the workbook.
  static FileLock Acquire(const std::filesystem::path& workbook, std::chrono::milliseconds wait);

 private:
  explicit FileLock(UniqueFd fd) : m_fd(std::move(fd)) {}

  UniqueFd m_fd;  // closing it releases the lock
};
