// Reading samples: the same samples as CSV and as an .xlsx workbook, each
// read the way the batch reads them, in turns; the workbook's time as a
// multiple of the CSV's. The workbook is written by the program's own
// .xlsx table, numbers as numbers, as a lab's spreadsheet keeps them.
//
//   quorvel_bench_reading [samples] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/number_text.h"
#include "batch/sample_reading.h"
#include "bench/bench_samples.h"
#include "bench/bench_stats.h"
#include "store/file_access.h"
#include "store/xlsx_table.h"
#include "tests/support/scratch_dir.h"

namespace {

// The samples' header as its texts, each sample's name as a text and the
// rest as numbers.
void WriteWorkbook(const std::string& csv, const std::filesystem::path& file) {
  xls::Row header;
  for (std::string_view name : Split(std::string_view(csv).substr(0, csv.find('\n')), ',')) {
    header.push_back(xls::CellValue::Text(std::string(name)));
  }
  xlsx::TableBook book("样品", header, {}, xls::SheetLook{});
  xls::Row cells;
  for (const std::vector<std::string_view>& line : SampleLines(csv)) {
    cells.clear();
    cells.push_back(xls::CellValue::Text(std::string(line[0])));
    for (std::size_t c = 1; c < line.size(); ++c) cells.push_back(xls::CellValue::Number(base::ParseNumber(line[c])));
    book.AddRow(cells);
  }
  book.End({});
  const UniqueFd out(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.Valid() || book.WriteTo(out.Get()) != 0) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

double SecondsToRead(const std::filesystem::path& file, std::size_t expected) {
  const auto start = std::chrono::steady_clock::now();
  const batch::SampleTable table = batch::ReadSamples(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (table.rows.size() != expected) {
    std::fprintf(stderr, "%s gave %zu samples, not %zu\n", file.c_str(), table.rows.size(), expected);
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 65000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (count == 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: quorvel_bench_reading [samples] [rounds]\n");
    return 1;
  }
  ScratchDir dir("quorvel-bench-reading");
  const std::string csv = SamplesCsv(count);
  const std::filesystem::path csvFile = dir.Path() / "samples.csv";
  const std::filesystem::path xlsxFile = dir.Path() / "samples.xlsx";
  std::ofstream(csvFile, std::ios::binary) << csv;
  WriteWorkbook(csv, xlsxFile);

  std::vector<double> csvSeconds, xlsxSeconds, ratios;
  for (int round = 0; round < rounds; ++round) {
    csvSeconds.push_back(SecondsToRead(csvFile, count));
    xlsxSeconds.push_back(SecondsToRead(xlsxFile, count));
    ratios.push_back(xlsxSeconds.back() / csvSeconds.back());
  }
  const auto row = [](const char* what, const std::vector<double>& values, double scale) {
    std::printf("| %-28s | %9.3f | %9.3f | %9.3f |\n", what, *std::min_element(values.begin(), values.end()) * scale,
                Median(values) * scale, *std::max_element(values.begin(), values.end()) * scale);
  };
  std::printf("%zu samples, %d rounds in turns\n\n", count, rounds);
  std::printf("| %-28s | %9s | %9s | %9s |\n", "reading", "min", "median", "max");
  std::printf("|------------------------------|-----------|-----------|-----------|\n");
  row("CSV (ms)", csvSeconds, 1000);
  row(".xlsx (ms)", xlsxSeconds, 1000);
  row(".xlsx ÷ CSV (goal 2)", ratios, 1);
  return 0;
}
