// The inter-process lock of one workbook: an open-file-description byte
// lock on a sidecar file beside it (".<name>.lock"), because saving
// replaces the workbook's own file by rename and a lock on its inode would
// not outlive the save.
#pragma once

#include <chrono>
#include <filesystem>

#include "store/file_access.h"

class FileLock {
 public:
  FileLock() = default;

  // Locks the workbook, creating its lock file when missing. A waiter
  // sleeps in the kernel until the holder lets go, and waiters queue, so a
  // holder that locks again straight away cannot keep a waiter out; it
  // gives up after `wait` (zero: it does not wait, nor queue, at all). Only a regular
  // file is accepted as the lock file; a link or anything else planted
  // there is refused, never followed or opened for reading or writing.
  // Throws CDBException naming the workbook.
  static FileLock Acquire(const std::filesystem::path& workbook, std::chrono::milliseconds wait);

 private:
  explicit FileLock(UniqueFd fd) : m_fd(std::move(fd)) {}

  UniqueFd m_fd;  // closing it releases the lock
};
