// Writes the two workbooks the program creates on its first start, empty,
// into the given directory, the way the main window creates them. The
// golden files under tests/data/golden are this program's output; after a
// deliberate change to what the codec writes, regenerate them with
//   build/release/tests/store/xls/xls_make_golden tests/data/golden
// and look at the new files in LibreOffice before committing them.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "store/file_access.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const struct {
    const char* file;
    std::string statement;
  } workbooks[] = {{"实验数据.xls", ExperimentTableStatement()},
                   {"实验数据二.xls", GridTableStatement()}};
  for (const auto& workbook : workbooks) {
    const std::filesystem::path file = dir / workbook.file;
    std::filesystem::remove(file);
    if (const std::optional<std::string> failure =
            WorkbookStore::TryRunStatement(file.string(), workbook.statement)) {
      std::fprintf(stderr, "%s\n", failure->c_str());
      return 1;
    }
    std::filesystem::remove(SidecarPath(file, ".lock"));  // the connection's lock, not a workbook
  }
  return 0;
}
