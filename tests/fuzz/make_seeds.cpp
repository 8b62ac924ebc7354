// Writes the fuzz target's seeds made by the store's own codec into
// <directory>/store: the workbooks the program writes, small enough for the
// fuzzer, and the shapes an append must handle (an empty table, a row block
// boundary, several sheets, several appends). The Workbook streams of these
// and of the other workbooks given go into <directory>/streams, for the
// fuzz target's stream inputs.
//
//   quorvel_fuzz_seeds <directory> [workbook.xls ...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/xls/compound.h"
#include "store/xls_workbook.h"

namespace {

using xls::CellValue;
using xls::Row;

namespace fs = std::filesystem;

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Save(const fs::path& file, const xls::Workbook& book) { WriteBytes(file, book.Serialize()); }

void SaveStream(const fs::path& workbook, const fs::path& stream) {
  for (const xls::CompoundEntry& entry : xls::ReadCompoundFile(ReadBytes(workbook)).children) {
    if (entry.name == "Workbook") WriteBytes(stream, entry.data);
  }
}

Row ExperimentHeader() {
  Row header;
  for (const char* name : {"参数", "土壤空隙度", "A值", "透水土粒数量", "土壤机械组成", "土壤渗透率"}) {
    header.push_back(CellValue::Text(name));
  }
  return header;
}

Row ExperimentRow(int i) {
  return {CellValue::Text("第" + std::to_string(i + 1) + "次计算"), CellValue::Number(45.123402 + i),
          CellValue::Number(0.5), CellValue::Number(76.3), CellValue::Number(0.0123),
          CellValue::Number(0.000001 * i)};
}

Row GridRow(int i, int columns) {
  Row row;
  for (int j = 0; j < columns; ++j) row.push_back(CellValue::Number(21.46 + i * 0.6 + j * 0.224812));
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvel_fuzz_seeds <directory> [workbook.xls ...]\n");
    return 2;
  }
  const fs::path dir = fs::path(argv[1]) / "store";
  const fs::path streams = fs::path(argv[1]) / "streams";
  fs::create_directories(dir);
  fs::create_directories(streams);

  xls::Workbook empty = xls::Workbook::New();
  empty.AddSheet("data", ExperimentHeader());
  Save(dir / "experiment-empty.xls", empty);

  xls::Workbook experiment = xls::Workbook::New();
  experiment.AddSheet("data", ExperimentHeader());
  for (int i = 0; i < 3; ++i) experiment.AppendRows("data", {ExperimentRow(i)});
  Save(dir / "experiment.xls", experiment);

  // 51 columns as the grid workbook has, 40 rows across a row block.
  Row gridHeader;
  for (int j = 1; j <= 51; ++j) gridHeader.push_back(CellValue::Text(std::to_string(j)));
  xls::Workbook grid = xls::Workbook::New();
  grid.AddSheet("data", gridHeader);
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) rows.push_back(GridRow(i, 51));
  grid.AppendRows("data", rows);
  Save(dir / "grid.xls", grid);

  xls::Workbook sheets = xls::Workbook::New();
  sheets.AddSheet("data", {CellValue::Text("name"), CellValue::Text("value")});
  sheets.AddSheet("notes", {CellValue::Text("备注")});
  sheets.AppendRows("notes", {{CellValue::Text("土壤"), CellValue{}, CellValue::Number(-3)}});
  sheets.AppendRows("data", {{CellValue::Text("a"), CellValue::Number(1e300)},
                             {CellValue{}, CellValue::Number(-0.0)}});
  Save(dir / "two-sheets.xls", sheets);

  for (const auto& entry : fs::directory_iterator(dir)) {
    SaveStream(entry.path(), streams / (entry.path().stem().string() + ".stream"));
  }
  // Other writers' files, named apart from the store's own.
  for (int i = 2; i < argc; ++i) {
    const fs::path file = argv[i];
    SaveStream(file, streams / (file.parent_path().filename().string() + "-" +
                                file.stem().string() + ".stream"));
  }
  return 0;
}
