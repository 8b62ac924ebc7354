// The inter-process lock of one workbook: an open-file-description byte
// lock on a sidecar file beside it (".<name>.lock"), because saving
// replaces the workbook's own file by rename and a lock on its inode would
// not outlive the save.
#pragma once

#include <sys/stat.h>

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
  // A lock taken on a lock file that was then deleted, or moved away with
  // its directory and a copy put back, keeps out only those who still
  // find that file: Acquire locks again when that happened while it
  // waited, and a holder asks this before it commits.
  static FileLock Acquire(const std::filesystem::path& workbook, std::chrono::milliseconds wait);

  // Makes sure that the lock still keeps everyone else out, right before
  // the holder commits: when its lock file is no longer the one at its
  // name, the file now there is locked instead, if no one holds it. False
  // when someone else may hold the workbook now. A caller that got true
  // must still check that the workbook is the one it read: someone may
  // have held it, and saved, meanwhile. Throws CDBException when it cannot
  // tell.
  bool HoldAgainAtItsName();

 private:
  FileLock(UniqueFd fd, const struct stat& status, std::filesystem::path workbook, std::filesystem::path lockPath)
      : m_fd(std::move(fd)), m_status(status), m_workbook(std::move(workbook)), m_lockPath(std::move(lockPath)) {}

  UniqueFd m_fd;  // closing it releases the lock
  struct stat m_status {};  // what fstat told of it when it was opened
  std::filesystem::path m_workbook;
  std::filesystem::path m_lockPath;
};
