// Times the store's two writes on workbooks of growing size beside the
// floor any atomic save of the whole file pays, in plain POSIX calls: read
// the file, write a temporary file of the size the store's save leaves,
// flush it, rename it over the file, flush the directory. Store and floor run in turns, each on a fresh copy
// of the starting file, and the ratio is taken per pair; min, median and
// max are printed. A fit over the grid sizes gives the cost per MB of
// both. Last, the peak memory of a fresh process doing one grid write on
// the largest file, beside that of a fresh process that only starts.
//
//   quorvel_bench_store [pairs]
//   quorvel_bench_store --make experiment|grid ROWS FILE   a starting file,
//   quorvel_bench_store --once experiment|grid|create|floor FILE
//                                        to profile one write on it (or
//                                        start-up's table statement), in
//                                        Profiled
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/file_access.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "store/xls_workbook.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using xls::CellValue;

constexpr std::size_t kLargestGrid = 64950;

xls::Row ExperimentRow(std::size_t i) {
  xls::Row row = {CellValue::Text("第" + std::to_string(i % 1000 + 1) + "次计算")};
  for (int c = 0; c < 5; ++c)
    row.push_back(CellValue::Number(45.123402 + static_cast<double>(i) * 0.01 + c));
  return row;
}

xls::Row GridRow(std::size_t i) {
  xls::Row row;
  for (std::size_t j = 0; j < kGridColumnCount; ++j) {
    row.push_back(CellValue::Number(21.46 + static_cast<double>(i % 50) * 0.6 +
                                    static_cast<double>(j) * 0.224812));
  }
  return row;
}

// The workbook as the program leaves it: created by its table statement,
// then grown to `rows` data rows.
std::vector<std::uint8_t> MakeWorkbook(const std::string& createStatement, std::size_t rows,
                                       xls::Row (*rowAt)(std::size_t), const fs::path& scratch) {
  fs::remove(scratch);
  WorkbookStore::RunStatement(scratch.string(), createStatement);
  xls::Workbook workbook = xls::Workbook::Parse(*ReadFileIfExists(scratch));
  std::vector<xls::Row> data;
  for (std::size_t i = 0; i < rows; ++i) data.push_back(rowAt(i));
  if (!data.empty()) workbook.AppendRows("data", data);
  return workbook.Serialize();
}

void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  fs::remove(file);
  ReplaceFileAtomically(file, bytes);
}

[[noreturn]] void FloorFailed(const char* what) {
  std::perror(what);
  std::exit(1);
}

// The floor: what an atomic save of the whole file costs at the least,
// in the system's own calls and nothing of the store's: the file is read,
// and a file of the size the save leaves (`savedSize`, the store's result;
// the file's own size when 0) is written in its place, since a save writes
// the new file, not the old one.
void Floor(const fs::path& file, std::size_t savedSize = 0) {
  const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (in < 0 || ::fstat(in, &status) != 0) FloorFailed("floor: open");
  // Room the read fills, not cleared first.
  const auto size = static_cast<std::size_t>(status.st_size);
  const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
  for (std::size_t filled = 0; filled < size;) {
    const ssize_t got = ::read(in, bytes.get() + filled, size - filled);
    if (got <= 0) FloorFailed("floor: read");
    filled += static_cast<std::size_t>(got);
  }
  ::close(in);
  const std::size_t saved = savedSize == 0 ? size : savedSize;
  const std::unique_ptr<std::uint8_t[]> saving(new std::uint8_t[saved]);
  std::memcpy(saving.get(), bytes.get(), std::min(size, saved));
  const fs::path temporary = file.string() + ".floor.tmp";
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) FloorFailed("floor: create");
  for (std::size_t written = 0; written < saved;) {
    const ssize_t put = ::write(out, saving.get() + written, saved - written);
    if (put <= 0) FloorFailed("floor: write");
    written += static_cast<std::size_t>(put);
  }
  if (::fsync(out) != 0 || ::close(out) != 0) FloorFailed("floor: fsync");
  if (::rename(temporary.c_str(), file.c_str()) != 0) FloorFailed("floor: rename");
  const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) FloorFailed("floor: fsync directory");
  ::close(dir);
}

void AppendExperimentRow(const std::string& file) {
  const auto failure = WorkbookStore::TryRunStatement(
      file, ExperimentRowStatement("第1次计算", 45.123402, 0.5, 76.3, 0.0123, 0.000001));
  if (failure) std::fprintf(stderr, "%s\n", failure->c_str());
}

// What start-up asks of a workbook that already holds its table.
void CreateExistingTable(const std::string& file) {
  (void)WorkbookStore::TryRunStatement(file, ExperimentTableStatement());
}

void WriteGrid(const std::string& file) {
  GridRowValues values{};
  for (std::size_t j = 0; j < values.size(); ++j)
    values[j] = 52.8984 + static_cast<double>(j) * 0.224812;
  WorkbookStore store;
  store.Open(file);
  for (int i = 0; i < 50; ++i) AppendGridRow(store, values);
  store.Close();
}

// The one write a profiler is told to count: --toggle-collect='*Profiled*'.
[[gnu::noinline]] void Profiled(const std::function<void()>& run) { run(); }

double Ms(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Spread {
  double min, median, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

struct Measured {
  std::size_t bytes;
  Spread store, floor, ratio;
};

// Store and floor in turns, each from the same starting file.
Measured Measure(int pairs, const fs::path& file, const std::vector<std::uint8_t>& start,
                 const std::function<void(const std::string&)>& write) {
  std::vector<double> store, floor, ratio;
  for (int i = 0; i < pairs; ++i) {
    Write(file, start);
    store.push_back(Ms([&] { write(file.string()); }));
    const auto saved = static_cast<std::size_t>(fs::file_size(file));
    Write(file, start);
    floor.push_back(Ms([&] { Floor(file, saved); }));
    ratio.push_back(store.back() / floor.back());
  }
  return {start.size(), SpreadOf(store), SpreadOf(floor), SpreadOf(ratio)};
}

// Least squares: milliseconds = a + b * megabytes, from the medians.
std::pair<double, double> Fit(const std::vector<std::pair<double, double>>& points) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (auto [x, y] : points) n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return {(sy - b * sx) / n, b};
}

// This process's peak resident memory, in bytes.
long OwnPeak() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb * 1024;
}

// The peak memory of this program run afresh with these arguments, as it
// reports it.
long PeakOfFreshRun(const std::string& self, const std::string& arguments) {
  FILE* child = ::popen(("'" + self + "' " + arguments).c_str(), "r");
  if (child == nullptr) return -1;
  long peak = -1;
  if (std::fscanf(child, "%ld", &peak) != 1) peak = -1;
  return ::pclose(child) == 0 ? peak : -1;
}

void PrintRow(const char* name, std::size_t rows, const Measured& m) {
  std::printf("%-26s %6zu %9.2f  %7.2f %7.2f %7.2f  %7.2f %7.2f %7.2f  %5.2f %5.2f %5.2f\n", name,
              rows, static_cast<double>(m.bytes) / 1e6, m.store.min, m.store.median, m.store.max,
              m.floor.min, m.floor.median, m.floor.max, m.ratio.min, m.ratio.median, m.ratio.max);
}

}  // namespace

int main(int argc, char** argv) {
  // The fresh processes of the memory measurement, and single writes for
  // a profiler.
  if (argc == 3 && std::strcmp(argv[1], "--grid-write") == 0) {
    WriteGrid(argv[2]);
    std::printf("%ld\n", OwnPeak());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--idle") == 0) {
    std::printf("%ld\n", OwnPeak());
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "--make") == 0) {
    const fs::path file = argv[4];
    const auto rows = static_cast<std::size_t>(std::atol(argv[3]));
    const bool grid = std::strcmp(argv[2], "grid") == 0;
    Write(file, grid ? MakeWorkbook(GridTableStatement(), rows, GridRow, file)
                     : MakeWorkbook(ExperimentTableStatement(), rows, ExperimentRow, file));
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
    const std::string which = argv[2];
    const std::function<void(const std::string&)> write =
        which == "grid"         ? WriteGrid
        : which == "experiment" ? AppendExperimentRow
        : which == "create"     ? CreateExistingTable
                                : [](const std::string& f) { Floor(f); };
    // A first write on a copy, so that the one profiled runs as the
    // timed ones do, in a process past its first calls.
    const std::string warm = std::string(argv[3]) + ".warm";
    fs::copy_file(argv[3], warm, fs::copy_options::overwrite_existing);
    write(warm);
    fs::remove(warm);
    Profiled([&] { write(argv[3]); });
    return 0;
  }

  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const ScratchDir scratchDir("quorvel-bench");
  const fs::path& dir = scratchDir.Path();
  const fs::path file = dir / "workbook.xls";
  const fs::path scratch = dir / "scratch.xls";

  std::printf("%-26s %6s %9s  %23s  %23s  %17s\n", "write", "rows", "file MB",
              "store ms min/med/max", "floor ms min/med/max", "ratio min/med/max");
  for (std::size_t rows : {std::size_t{0}, std::size_t{10000}, std::size_t{65000}}) {
    const auto start = MakeWorkbook(ExperimentTableStatement(), rows, ExperimentRow, scratch);
    PrintRow("experiment append (1 row)", rows, Measure(pairs, file, start, AppendExperimentRow));
  }
  std::vector<std::pair<double, double>> storeByMb, floorByMb;
  std::vector<std::uint8_t> largest;
  for (std::size_t rows : {std::size_t{0}, std::size_t{1000}, std::size_t{10000},
                           std::size_t{30000}, kLargestGrid}) {
    auto start = MakeWorkbook(GridTableStatement(), rows, GridRow, scratch);
    const Measured m = Measure(pairs, file, start, WriteGrid);
    PrintRow("grid write (50 rows)", rows, m);
    storeByMb.push_back({static_cast<double>(m.bytes) / 1e6, m.store.median});
    floorByMb.push_back({static_cast<double>(m.bytes) / 1e6, m.floor.median});
    largest = std::move(start);
  }
  const auto [storeFixed, storePerMb] = Fit(storeByMb);
  const auto [floorFixed, floorPerMb] = Fit(floorByMb);
  std::printf(
      "\nfit over the grid sizes (medians): store %.2f ms + %.2f ms/MB, floor %.2f ms + %.2f "
      "ms/MB\n",
      storeFixed, storePerMb, floorFixed, floorPerMb);

  Write(file, largest);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const long idle = PeakOfFreshRun(self, "--idle");
  const long writing = PeakOfFreshRun(self, "--grid-write '" + file.string() + "'");
  std::printf(
      "peak memory: grid write on the %.1f MB file %.1f MB, an idle start %.1f MB: %.2f x the file "
      "above it\n",
      static_cast<double>(largest.size()) / 1e6, static_cast<double>(writing) / 1e6,
      static_cast<double>(idle) / 1e6,
      static_cast<double>(writing - idle) / static_cast<double>(largest.size()));
  return 0;
}
