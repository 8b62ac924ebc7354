// Appends experiment rows labelled 第<n>次计算 for n = first … first+count-1,
// one connection each, and prints n on a line of its own as soon as that
// row's close has returned. The fault tests run it, kill it and count; they
// run it as another user, and let two of them contend for one workbook.
// A refused row ends it with the store's message on standard error; with
// --keep-going the message is printed and the next row tried.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/workbook_statements.h"
#include "store/workbook_store.h"

int main(int argc, char** argv) {
  const bool keepGoing = argc > 1 && std::strcmp(argv[1], "--keep-going") == 0;
  if (keepGoing) {
    --argc;
    ++argv;
  }
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: store_append_child [--keep-going] WORKBOOK FIRST COUNT PAUSE_MS [LOCK_WAIT_MS]\n");
    return 2;
  }
  const std::string file = argv[1];
  const long first = std::atol(argv[2]);
  const long count = std::atol(argv[3]);
  const auto pauseUs = static_cast<useconds_t>(std::atol(argv[4]) * 1000);
  const std::chrono::milliseconds lockWait =
      argc == 6 ? std::chrono::milliseconds(std::atol(argv[5])) : CDatabase::kDefaultLockWait;
  for (long n = first; n < first + count; ++n) {
    try {
      CDatabase database;
      database.SetLockWait(lockWait);
      database.OpenEx(WorkbookStore::ConnectionText(file), CDatabase::noOdbcDialog);
      database.ExecuteSQL(ExperimentRowStatement("第" + std::to_string(n) + "次计算",
                                                 static_cast<double>(n), 0, 0, 0, 0));
      database.Close();
    } catch (const CException& failure) {
      std::fprintf(stderr, "%s\n", failure.what());
      if (!keepGoing) return 1;
      continue;
    }
    const std::string line = std::to_string(n) + "\n";  // unbuffered, so no line waits in a buffer
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
    if (pauseUs > 0) ::usleep(pauseUs);
  }
  return 0;
}
