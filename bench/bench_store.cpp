// Times the store's two writes on workbooks of growing size, beside the
// cost of merely reading and rewriting a file of the same size with the
// same flush (the floor any atomic save of the whole file pays).
//
//   quorvel_bench_store [repetitions]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/file_access.h"
#include "store/workbook_statements.h"
#include "store/workbook_store.h"
#include "store/xls_workbook.h"

namespace fs = std::filesystem;

namespace {

using xls::CellValue;

xls::Row ExperimentRow(std::size_t i) {
  xls::Row row = {CellValue::Text("第" + std::to_string(i % 1000 + 1) + "次计算")};
  for (int c = 0; c < 5; ++c) row.push_back(CellValue::Number(45.123402 + static_cast<double>(i) * 0.01 + c));
  return row;
}

xls::Row GridRow(std::size_t i) {
  xls::Row row;
  for (std::size_t j = 0; j < kGridColumnCount; ++j) {
    row.push_back(CellValue::Number(21.46 + static_cast<double>(i % 50) * 0.6 + static_cast<double>(j) * 0.224812));
  }
  return row;
}

xls::Row Header(const std::vector<std::string>& names) {
  xls::Row header;
  for (const std::string& name : names) header.push_back(CellValue::Text(name));
  return header;
}

std::vector<std::uint8_t> MakeWorkbook(const xls::Row& header, std::size_t rows,
                                       xls::Row (*rowAt)(std::size_t)) {
  xls::Workbook workbook = xls::Workbook::New();
  workbook.AddSheet("data", header);
  std::vector<xls::Row> data;
  for (std::size_t i = 0; i < rows; ++i) data.push_back(rowAt(i));
  if (!data.empty()) workbook.AppendRows("data", data);
  return workbook.Serialize();
}

void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  fs::remove(file);
  ReplaceFileAtomically(file, bytes);
}

// Median milliseconds of `repetitions` runs, each on the same starting file.
double MedianMs(int repetitions, const std::function<void()>& reset, const std::function<void()>& run) {
  std::vector<double> times;
  for (int r = 0; r < repetitions; ++r) {
    reset();
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void RawRewrite(const fs::path& file) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileIfExists(file);
  ReplaceFileAtomically(file, *bytes);
}

struct Workload {
  const char* name;
  xls::Row header;
  xls::Row (*rowAt)(std::size_t);
  std::vector<std::size_t> sizes;
  std::function<void(const std::string&)> write;
};

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string pattern = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const std::string file = (dir / "workbook.xls").string();

  GridRowValues gridValues{};
  for (std::size_t j = 0; j < gridValues.size(); ++j) gridValues[j] = 52.8984 + static_cast<double>(j) * 0.224812;
  const std::vector<Workload> workloads = {
      {"experiment append (1 row)",
       Header({"参数", "土壤空隙度", "A值", "透水土粒数量", "土壤机械组成", "土壤渗透率"}),
       ExperimentRow,
       {0, 10000, 65000},
       [](const std::string& f) {
         const auto failure = WorkbookStore::TryRunStatement(
             f, ExperimentRowStatement("第1次计算", 45.123402, 0.5, 76.3, 0.0123, 0.000001));
         if (failure) std::fprintf(stderr, "%s\n", failure->c_str());
       }},
      {"grid write (50 rows)", Header([] {
         std::vector<std::string> names;
         for (int j = 1; j <= kGridColumnCount; ++j) names.push_back(std::to_string(j));
         return names;
       }()),
       GridRow,
       {0, 10000, 64950},
       [&gridValues](const std::string& f) {
         WorkbookStore store;
         store.Open(f);
         for (int i = 0; i < 50; ++i) AppendGridRow(store, gridValues);
         store.Close();
       }},
  };

  std::printf("%-27s %8s %11s %10s %10s %7s\n", "write", "rows", "file bytes", "store ms", "raw ms",
              "ratio");
  for (const Workload& workload : workloads) {
    for (const std::size_t rows : workload.sizes) {
      const std::vector<std::uint8_t> start = MakeWorkbook(workload.header, rows, workload.rowAt);
      const auto reset = [&] { Write(file, start); };
      const double store = MedianMs(repetitions, reset, [&] { workload.write(file); });
      const double raw = MedianMs(repetitions, reset, [&] { RawRewrite(file); });
      std::printf("%-27s %8zu %11zu %10.2f %10.2f %7.2f\n", workload.name, rows, start.size(), store,
                  raw, store / raw);
    }
  }
  fs::remove_all(dir);
  return 0;
}
