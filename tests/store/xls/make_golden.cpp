// Writes the golden workbooks into the given directory, the way the program
// writes them: the two it creates on its first start, empty, and the appends
// whose bytes the store patches by hand (a row, a block, a block after
// several row blocks, and a row appended to a workbook LibreOffice saved,
// which is read from the fixture directory and never written there). The
// golden files under tests/data/golden are this program's output; after a
// deliberate change to what the codec writes, regenerate them with
//   build/release/tests/store/xls/xls_make_golden tests/data/golden tests/data/golden
// and look at the new files in LibreOffice before committing them.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/structure.h"
#include "store/file_access.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"

namespace {

namespace fs = std::filesystem;

// The LibreOffice-saved input, committed once and never regenerated.
constexpr char kLibreOfficeFixture[] = "libreoffice-saved.xls";

// Runs the statements on one connection, as the main window's handlers do;
// `blockRows` announces a block first. Returns false after telling why.
bool RunOnConnection(const fs::path& file, const std::function<void(WorkbookStore&)>& statements,
                     std::size_t blockRows = 0) {
  try {
    WorkbookStore store;
    store.Open(file.string());
    if (blockRows > 0) store.ExpectRows(blockRows);
    statements(store);
    store.Close();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), failure.what());
    return false;
  }
  std::filesystem::remove(SidecarPath(file, kLockSuffix));  // the connection's lock, not a workbook
  return true;
}

bool RunStatements(const fs::path& file, const std::vector<std::string>& statements) {
  return RunOnConnection(file, [&](WorkbookStore& store) {
    for (const std::string& statement : statements) store.Execute(statement);
  });
}

// The fifty rows one porosity run stores, as the main window stores them;
// they do not depend on K.
bool RunGridBlock(const fs::path& file) {
  const calc::PorosityGrid grid(52.8302);
  return RunOnConnection(
      file,
      [&](WorkbookStore& store) {
        for (int row = 1; row <= calc::kGridRows; ++row) AppendGridRow(store, grid.RowPorosities(row));
      },
      calc::kGridRows);
}

bool MakeEmpty(const fs::path& file, const std::string& tableStatement) {
  fs::remove(file);
  return RunStatements(file, {tableStatement});
}

bool MakeGrid(const fs::path& file, int blocks) {
  if (!MakeEmpty(file, GridTableStatement())) return false;
  for (int block = 0; block < blocks; ++block) {
    if (!RunGridBlock(file)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIRECTORY FIXTURE-DIRECTORY\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  const fs::path fixtures = argv[2];
  const std::string run =
      ExperimentRowStatement("第1次计算", 52.8302, 0.6054, 86.4482, static_cast<float>(0.0000989), 7.011909);

  bool made = MakeEmpty(dir / "实验数据.xls", ExperimentTableStatement()) &&
              MakeEmpty(dir / "实验数据二.xls", GridTableStatement());
  made = made && MakeEmpty(dir / "experiment-one-row.xls", ExperimentTableStatement()) &&
         RunStatements(dir / "experiment-one-row.xls", {run});
  // One block: 51 rows, two row blocks. Four: 201 rows, seven row blocks,
  // the last append moving INDEX's DBCELL offsets past a fourth block.
  made = made && MakeGrid(dir / "grid-one-block.xls", 1) && MakeGrid(dir / "grid-four-blocks.xls", 4);

  const fs::path saved = dir / "libreoffice-saved-one-row.xls";
  std::error_code error;
  fs::copy_file(fixtures / kLibreOfficeFixture, saved, fs::copy_options::overwrite_existing, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", (fixtures / kLibreOfficeFixture).c_str(), error.message().c_str());
    return 1;
  }
  made = made && RunStatements(saved, {"INSERT INTO data(参数,土壤空隙度,A值) VALUES ('第3次计算',44.5,5)"});
  return made ? 0 : 1;
}
