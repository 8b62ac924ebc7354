// The codec against the real readers: LibreOffice, python3-xlrd, gnumeric's
// ssconvert and freexl read what it writes, and a workbook saved by
// LibreOffice keeps its other sheet, formulas, names and streams when rows
// are appended to it.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "store/workbook_statements.h"
#include "store/xls/bytes.h"
#include "store/xls/compound.h"
#include "store/xls/records.h"
#include "store/xls/sheet_layout.h"
#include "store/workbook_store.h"
#include "store/xls_workbook.h"
#include "tests/fuzz/workbook_round_trip.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using xls::CellKind;
using xls::CellValue;
using xls::Row;
using xls::Workbook;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as no bytes at all, because the iterators over a failed
// stream are at their end from the start. Nothing is thrown here, so the failure shows in what the
// caller does with the empty result.
Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode matters for the CSV and FODS texts as well: the bytes arrive as UTF-8 exactly as the
// reader program wrote them, with no newline translation.
std::string ReadText(const fs::path& file) {
  Bytes b = ReadFile(file);
  return {b.begin(), b.end()};
}

// Truncation lets a test write over an earlier file without leaving its tail behind. The stream is
// closed when the function returns, so a reader program started afterwards finds all the bytes on
// disk.
void WriteFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

using Output = CommandOutput;

// `command -v` is a shell built-in that resolves a bare name through PATH and also accepts a full
// path, so "/usr/bin/python3" can be asked for in the same way as "soffice".
bool Installed(const std::string& program) {
  return RunCommand("command -v " + program + " >/dev/null").status == 0;
}

// Single quotes keep spaces and the Chinese file names as one shell word. The path itself must
// hold no single quote, which would end the word early.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// ---- turning each reader's output into rows ----

// One CSV line per row; fields may be quoted with doubled quotes inside.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Parsing starts with one open row, so rows.back() is valid from the first character, even for
  // empty text.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes the doubled quote has to be tested before the closing one. For the line
      // "a""b",2 the first cell becomes a"b and the second 2; commas and line breaks met while
      // quoted are part of the cell.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"', ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      rows.back().push_back(field), field.clear();
    } else if (c == '\n') {
      rows.back().push_back(field), field.clear();
      // The next row is opened as soon as a line ends, so a text ending in a newline leaves one
      // row without cells, which is dropped after the loop. A blank line in the middle stays, as a
      // row with one empty cell.
      rows.emplace_back();
    } else if (c != '\r') {
      field += c, any = true;
    }
  }
  // A last line without a newline still has its final cell pending. The test on the row catches an
  // empty one: "a," must give two cells, "a" and "".
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// CSV keeps no cell types: a text must appear as itself, a number as any
// spelling of (nearly) the same value, an empty cell as nothing.
void ExpectCsvMatches(const std::vector<std::vector<std::string>>& csv,
                      const std::vector<Row>& want, const std::string& reader) {
  // The ASSERT leaves this helper but not the test that called it. It has to come first, since the
  // loop below indexes csv by the rows of `want`.
  ASSERT_EQ(csv.size(), want.size()) << reader;
  for (std::size_t r = 0; r < want.size(); ++r) {
    for (std::size_t c = 0; c < want[r].size(); ++c) {
      const CellValue& w = want[r][c];
      // Readers may drop trailing empty cells, so a missing column counts as an empty one. Cells
      // beyond the width of the wanted row are not looked at.
      std::string got = c < csv[r].size() ? csv[r][c] : "";
      if (w.kind == CellKind::Number) {
        // The tolerance is relative, because a CSV writer may round the last digits: for 45.123402
        // it is about 4.5e-11. Exact equality of doubles is left to ExpectTypedMatches.
        EXPECT_NEAR(std::strtod(got.c_str(), nullptr), w.number,
                    1e-12 * std::fabs(w.number) + 1e-300)
            << reader << " row " << r << " col " << c << ": " << got;
      } else {
        EXPECT_EQ(got, w.text) << reader << " row " << r << " col " << c;
      }
    }
  }
}

// xlrd prints what freexl_dump prints: "sheet NAME ROWS COLS", then one
// line per row of tab-separated cells "T:text", "N:repr(value)" or nothing;
// its own warnings go to a log printed last as "log ...".
// xlrd prints the width in characters of each column of the first sheet.
const char* const kXlrdColumnsScript = R"PY(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
for c in range(sheet.ncols):
    print(sheet.colinfo_map[c].width // 256)
)PY";

// repr() prints the shortest text that parses back to the same double, which is what allows an
// exact comparison later. With formatting_info on, xlrd also reports formatted cells without a
// value as BLANK, and these print as nothing, like EMPTY. Other kinds get a "?" in front, so they
// fail the comparison instead of passing as text.
const char* const kXlrdScript = R"PY(
import sys, io, xlrd
log = io.StringIO()
book = xlrd.open_workbook(sys.argv[1], logfile=log, verbosity=0, formatting_info=True)
for sheet in book.sheets():
    print("sheet %s %d %d" % (sheet.name, sheet.nrows, sheet.ncols))
    for r in range(sheet.nrows):
        cells = []
        for cell in sheet.row(r):
            if cell.ctype == xlrd.XL_CELL_TEXT: cells.append("T:" + cell.value)
            elif cell.ctype == xlrd.XL_CELL_NUMBER: cells.append("N:" + repr(cell.value))
            elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): cells.append("")
            else: cells.append("?" + repr(cell.value))
        print("\t".join(cells))
if log.getvalue().strip():
    print("log " + log.getvalue().replace("\n", " | "))
)PY";

using SheetCells = std::map<std::string, std::vector<std::vector<std::string>>>;

// Turns the output shared by the xlrd script and freexl_dump into rows per sheet. Log lines are
// appended to `log`, so callers pass in an empty string when they want to see the complaints of a
// single run.
SheetCells ParseTyped(const std::string& text, std::string& log) {
  SheetCells sheets;
  std::string current;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("sheet ", 0) == 0) {
      std::istringstream words(line.substr(6));
      // Extraction stops at the first space, so "sheet data 41 6" yields "data" and the two counts
      // are ignored. Sheet names therefore must not contain spaces.
      words >> current;
      // The bare lookup creates the entry, so a sheet without any rows is still present in the
      // result.
      sheets[current];
      continue;
    }
    if (line.rfind("log ", 0) == 0) {
      log += line;
      continue;
    }
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      cells.push_back(line.substr(start, tab - start));
    }
    // What follows the last tab is a cell too: "T:a", an empty field and "N:1.0" joined by tabs
    // give three cells, and an empty line gives a row with a single empty cell.
    cells.push_back(line.substr(start));
    sheets[current].push_back(cells);
  }
  return sheets;
}

// Typed readers must give texts as texts and numbers as the same double.
void ExpectTypedMatches(const std::vector<std::vector<std::string>>& got,
                        const std::vector<Row>& want, const std::string& reader) {
  // As in the CSV comparison, the row count is settled first so that the indexing below stays
  // within `got`.
  ASSERT_EQ(got.size(), want.size()) << reader;
  for (std::size_t r = 0; r < want.size(); ++r) {
    for (std::size_t c = 0; c < want[r].size(); ++c) {
      const CellValue& w = want[r][c];
      std::string cell = c < got[r].size() ? got[r][c] : "";
      // A cell splits into its two-character tag and the value behind it. For "N:0.25" these are
      // "N:" and "0.25"; for an empty cell both are empty, so a lost number or text fails on the
      // tag.
      std::string kind = cell.substr(0, 2);
      std::string payload = cell.size() > 2 ? cell.substr(2) : "";
      if (w.kind == CellKind::Number) {
        EXPECT_EQ(kind, "N:") << reader << " row " << r << " col " << c << ": " << cell;
        // Equality without tolerance is right here, since the value was printed with enough digits
        // to come back as the same double.
        EXPECT_EQ(std::strtod(payload.c_str(), nullptr), w.number)
            << reader << " row " << r << " col " << c << ": " << cell;
      } else if (w.kind == CellKind::Text) {
        // The tag check catches a number stored as text or the reverse, which CSV could not show.
        // Wanted cells that are neither number nor text are passed over.
        EXPECT_EQ(kind, "T:") << reader << " row " << r << " col " << c;
        EXPECT_EQ(payload, w.text) << reader << " row " << r << " col " << c;
      }
    }
  }
}

// ---- the compound file's other streams ----

using Streams = std::map<std::string, Bytes>;

// Walks the storages depth first and stores each stream under its full path, such as
// "Storage/Stream", so that equal names in different storages do not collide.
void CollectStreams(GsfInfile* storage, const std::string& prefix, Streams& out) {
  for (int i = 0; i < gsf_infile_num_children(storage); ++i) {
    std::string name = prefix + gsf_infile_name_by_index(storage, i);
    GsfInput* child = gsf_infile_child_by_index(storage, i);
    // In an OLE file libgsf represents plain streams by the infile type as well, so the type alone
    // does not tell a storage. A child count of -1 marks a stream, while an empty storage has 0
    // and is still descended into.
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
      CollectStreams(GSF_INFILE(child), name + "/", out);
    } else {
      Bytes data(static_cast<std::size_t>(gsf_input_size(child)));
      if (!data.empty()) gsf_input_read(child, data.size(), data.data());
      out[name] = std::move(data);
    }
    // The child came with a reference of its own, which must be given back on both branches once
    // its bytes are copied or its children visited.
    g_object_unref(child);
  }
}

// A file that cannot be opened, or is not a compound file, gives an empty map. Callers must
// therefore check that something was found before they compare two results, or two failures would
// look equal.
Streams StreamsOf(const fs::path& file) {
  Streams streams;
  GsfInput* input = gsf_input_stdio_new(file.c_str(), nullptr);
  if (!input) return streams;
  GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
  if (ole) {
    CollectStreams(ole, "", streams);
    g_object_unref(ole);
  }
  g_object_unref(input);
  return streams;
}

// ---- fixtures ----

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is made anew for each test, and dir_ is set from it, so no helper may be used
    // before SetUp has run.
    scratch_.emplace("quorvel-xls");
    dir_ = scratch_->Path();
  }
  void TearDown() override { scratch_.reset(); }

  // LibreOffice with a profile of its own, so that tests may run side by side.
  Output Soffice(const std::string& arguments) {
    return RunCommand("soffice -env:UserInstallation=file://" + (dir_ / "profile").string() +
                      " --headless " + arguments);
  }

  // Every sheet as CSV, one file each, named after the sheet; the cells'
  // values, or their texts as the sheet shows them.
  std::map<std::string, std::vector<std::vector<std::string>>> LibreOfficeCsv(const fs::path& xls,
                                                                             bool asShown = false) {
    fs::path out = dir_ / "lo-csv";
    fs::create_directories(out);
    Output o = Soffice(
        "--convert-to 'csv:Text - txt - csv "
        "(StarCalc):44,34,76,1,,0,false,true," + std::string(asShown ? "true" : "false") +
        ",false,false,-1' --outdir " + Quote(out) + " " + Quote(xls));
    EXPECT_EQ(o.status, 0) << o.text;
    std::map<std::string, std::vector<std::vector<std::string>>> sheets;
    // The exported files are called after the workbook and the sheet: written.xls with a sheet
    // "data" gives "written-data.csv". Cutting off the stem and the dash leaves the sheet name as
    // the key.
    std::string stem = xls.stem().string() + "-";
    for (const auto& entry : fs::directory_iterator(out)) {
      std::string name = entry.path().stem().string();
      if (name.rfind(stem, 0) == 0)
        sheets[name.substr(stem.size())] = ParseCsv(ReadText(entry.path()));
    }
    // The directory is shared by all calls within a test, so it is emptied for the next one;
    // otherwise sheets of an earlier export could pass for those of a later one.
    fs::remove_all(out);
    return sheets;
  }

  // The flat XML form holds formulas, defined names and rich text, which the CSV export loses. It
  // comes back as plain text for substring searches.
  std::string LibreOfficeFods(const fs::path& xls) {
    Output o = Soffice("--convert-to fods --outdir " + Quote(dir_) + " " + Quote(xls));
    EXPECT_EQ(o.status, 0) << o.text;
    return ReadText(dir_ / (xls.stem().string() + ".fods"));
  }

  // The script is written out again at each call, which costs little and leaves no order of calls
  // to keep. What xlrd itself logs is added to `log`, while a failed run shows as an unexpected
  // exit status.
  SheetCells Xlrd(const fs::path& xls, std::string& log) {
    fs::path script = dir_ / "read.py";
    WriteFile(script, Bytes(kXlrdScript, kXlrdScript + std::strlen(kXlrdScript)));
    Output o = RunCommand("/usr/bin/python3 " + Quote(script) + " " + Quote(xls));
    EXPECT_EQ(o.status, 0) << o.text;
    return ParseTyped(o.text, log);
  }

  // ssconvert's messages on stderr are its complaints about the file.
  std::map<std::string, std::vector<std::vector<std::string>>> Ssconvert(const fs::path& xls,
                                                                         std::string& messages,
                                                                         bool asShown = false) {
    fs::path out = dir_ / "ss-csv";
    fs::create_directories(out);
    const std::string shown = asShown ? "--export-type=Gnumeric_stf:stf_assistant -O 'format=preserve' " : "";
    Output o = RunCommand("ssconvert --export-file-per-sheet " + shown + Quote(xls) + " " +
                          Quote(out / "%s.csv"));
    EXPECT_EQ(o.status, 0) << o.text;
    messages = o.text;
    std::map<std::string, std::vector<std::vector<std::string>>> sheets;
    for (const auto& entry : fs::directory_iterator(out)) {
      sheets[entry.path().stem().string()] = ParseCsv(ReadText(entry.path()));
    }
    fs::remove_all(out);
    return sheets;
  }

#ifdef QUORVEL_XLS_FREEXL_DUMP
  SheetCells Freexl(const fs::path& xls) {
    // The dump tool prints the same line format as the xlrd script, so one parser serves both; a
    // log line, should there be one, is discarded.
    Output o = RunCommand(std::string(QUORVEL_XLS_FREEXL_DUMP) + " " + Quote(xls));
    EXPECT_EQ(o.status, 0) << o.text;
    std::string unused;
    return ParseTyped(o.text, unused);
  }
#endif

  // Held as an optional because the directory is made in SetUp and released in TearDown, not with
  // the fixture object.
  std::optional<ScratchDir> scratch_;
  fs::path dir_;
};

Row ExperimentHeader() {
  return {CellValue::Text("参数"),         CellValue::Text("土壤空隙度"),
          CellValue::Text("A值"),          CellValue::Text("透水土粒数量"),
          CellValue::Text("土壤机械组成"), CellValue::Text("土壤渗透率")};
}

// The columns are chosen to differ in kind: run 1 gives 0.25, -11 and 0.000001, and run 12 gives a
// plain 0 in the fourth column, so fractions, negatives, zero and tiny values are all written when
// there are enough runs.
std::vector<Row> ExperimentRows(int count) {
  std::vector<Row> rows;
  for (int run = 1; run <= count; ++run) {
    rows.push_back({CellValue::Text("第" + std::to_string(run) + "次计算"),
                    CellValue::Number(45.123402), CellValue::Number(0.25 * run),
                    CellValue::Number(-12.0 + run), CellValue::Number(1234.567891),
                    CellValue::Number(0.000001 * run)});
  }
  return rows;
}

// A header of 51 texts "1" to "51" that look like numbers, then 50 rows of 51 numbers. The small
// product term makes neighbouring cells differ in their last decimals too: the first value is
// 22.460001.
std::vector<Row> GridSheet() {
  std::vector<Row> rows(1);
  for (int j = 1; j <= 51; ++j) rows[0].push_back(CellValue::Text(std::to_string(j)));
  for (int i = 1; i <= 50; ++i) {
    Row row;
    for (int j = 1; j <= 51; ++j) row.push_back(CellValue::Number(21.46 + 0.000001 * i * j + j));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Interop, ReadersSeeExactlyWhatWasWritten) {
  for (const char* program : {"soffice", "ssconvert", "/usr/bin/python3"}) {
    // The skip has to stand in the test body, since GTEST_SKIP returns from the function it is
    // used in; inside a helper the test would carry on.
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
  }
  if (RunCommand("/usr/bin/python3 -c 'import xlrd'").status != 0)
    GTEST_SKIP() << "python3-xlrd is not installed";

  std::vector<Row> data = {ExperimentHeader()};
  for (const Row& r : ExperimentRows(40)) data.push_back(r);
  // A text longer than one record, so that readers must join CONTINUE parts.
  std::string longText;
  // Mixing "a" with Chinese characters rules out one byte per character, so the 6000 characters
  // take 12000 bytes as UTF-16.
  for (int i = 0; i < 6000; ++i) longText += i % 7 ? "壤" : "a";
  data.push_back({CellValue::Text(longText), CellValue::Number(1)});
  std::vector<Row> grid = GridSheet();

  Workbook book = Workbook::New();
  book.AddSheet("data", data[0]);
  book.AddSheet("grid", grid[0]);
  // AddSheet has already written the header, so the rows appended start at the second one. The
  // comparisons below use the full vector, header included.
  book.AppendRows("data", std::vector<Row>(data.begin() + 1, data.end()));
  book.AppendRows("grid", std::vector<Row>(grid.begin() + 1, grid.end()));
  fs::path file = dir_ / "written.xls";
  WriteFile(file, book.Serialize());

  std::string log;
  SheetCells xlrd = Xlrd(file, log);
  EXPECT_EQ(log, "") << "xlrd complained";
  // A sheet the reader did not report is created empty by the lookup and then fails on its row
  // count, so no separate check for its presence is needed.
  ExpectTypedMatches(xlrd["data"], data, "xlrd");
  ExpectTypedMatches(xlrd["grid"], grid, "xlrd");

  std::string messages;
  auto gnumeric = Ssconvert(file, messages);
  EXPECT_EQ(messages, "") << "ssconvert complained";
  ExpectCsvMatches(gnumeric["data"], data, "ssconvert");
  ExpectCsvMatches(gnumeric["grid"], grid, "ssconvert");

  auto libre = LibreOfficeCsv(file);
  EXPECT_EQ(libre.size(), 2u);
  ExpectCsvMatches(libre["data"], data, "LibreOffice");
  ExpectCsvMatches(libre["grid"], grid, "LibreOffice");

#ifdef QUORVEL_XLS_FREEXL_DUMP
  SheetCells freexl = Freexl(file);
  ExpectTypedMatches(freexl["data"], data, "freexl");
  ExpectTypedMatches(freexl["grid"], grid, "freexl");
#endif
}

// The workbooks the program creates show each header whole and each
// number with the decimals its statement stored: six for the "%f" columns,
// every digit of the single-precision composition sum.
TEST_F(Interop, CreatedWorkbooksShowWholeHeadersAndStoredDecimals) {
  for (const char* program : {"soffice", "ssconvert", "/usr/bin/python3"}) {
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
  }
  if (RunCommand("/usr/bin/python3 -c 'import xlrd'").status != 0)
    GTEST_SKIP() << "python3-xlrd is not installed";
  const fs::path experiment = dir_ / "实验数据.xls";
  const fs::path grid = dir_ / "实验数据二.xls";
  auto run = [](const fs::path& file, const std::string& statement) {
    // An empty optional means the statement succeeded; otherwise the text says why it failed and
    // is printed by the EXPECT.
    const std::optional<std::string> failure = WorkbookStore::TryRunStatement(file.string(), statement);
    EXPECT_EQ(failure, std::nullopt) << statement;
  };
  // Both table statements must come before the rows, as the scratch directory holds no workbooks
  // yet.
  run(experiment, ExperimentTableStatement());
  run(grid, GridTableStatement());
  run(experiment,
      "INSERT INTO data(参数,土壤空隙度,A值,透水土粒数量,土壤机械组成,土壤渗透率) VALUES "
      "('第1次计算',45.123402,86.448196,1234.567891,9.88999041e-05,0.000001)");
  GridRowValues values{};
  // The 51 values run from 52.8984 to 64.139, so each needs padding or rounding to reach six
  // decimals; the last one must show as 64.139000.
  for (std::size_t j = 0; j < values.size(); ++j) values[j] = 52.8984 + 0.224812 * static_cast<double>(j);
  run(grid, GridRowStatement(values));

  // These are the texts of the INSERT above as the cell formats should display them. Only the
  // exponent differs, written with a capital E by the sheet.
  const std::vector<std::string> experimentShown = {"第1次计算", "45.123402", "86.448196",
                                                    "1234.567891", "9.88999041E-05", "0.000001"};
  std::vector<std::string> gridShown;
  for (double v : values) gridShown.push_back(base::FormatFixed(v, 6));
  struct Case {
    const char* name;
    fs::path file;
    std::vector<std::string> header;
    std::vector<std::string> shown;
  } cases[] = {
      {"experiment",
       experiment,
       {"参数", "土壤空隙度", "A值", "透水土粒数量", "土壤机械组成", "土壤渗透率"},
       experimentShown},
      {"grid", grid, [] {
         std::vector<std::string> names;
         for (int j = 1; j <= 51; ++j) names.push_back(std::to_string(j));
         return names;
       }(), gridShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<std::string>> want = {c.header, c.shown};
    EXPECT_EQ(LibreOfficeCsv(c.file, true)["data"], want) << "LibreOffice";
    std::string messages;
    auto gnumeric = Ssconvert(c.file, messages, true)["data"];
    EXPECT_EQ(messages, "");
    // gnumeric writes the exponent's minus as U+2212.
    for (std::string& cell : gnumeric.at(1)) {
      // U+2212 takes three bytes in UTF-8, hence the length of the replacement. After that both
      // readers can be held to the same expected texts.
      if (std::size_t at = cell.find("\u2212"); at != std::string::npos) cell.replace(at, 3, "-");
    }
    EXPECT_EQ(gnumeric, want) << "ssconvert";

    // Each column at least as wide as its header (a CJK character takes two
    // digits' width) and as its widest shown number.
    fs::path script = dir_ / "columns.py";
    WriteFile(script, Bytes(kXlrdColumnsScript, kXlrdColumnsScript + std::strlen(kXlrdColumnsScript)));
    Output o = RunCommand("/usr/bin/python3 " + Quote(script) + " " + Quote(c.file));
    ASSERT_EQ(o.status, 0) << o.text;
    std::istringstream lines(o.text);
    std::size_t column = 0;
    for (std::string line; std::getline(lines, line); ++column) {
      // Guards the indexing below against a sheet with too many columns; the count after the loop
      // catches one with too few.
      ASSERT_LT(column, c.header.size());
      const std::size_t width = std::stoul(line);
      auto shownWidth = [](const std::string& utf8) {
        std::size_t w = 0;
        // Counts by lead byte: 0xE0 and above starts a character of three or more bytes and counts
        // two, ASCII counts one, continuation bytes nothing. "A值" is 3 wide. In the composition
        // column the header takes 12 and "9.88999041E-05" takes 14, so the width must be at least
        // 15.
        for (unsigned char b : utf8) w += b >= 0xE0 ? 2 : b < 0x80 ? 1 : 0;
        return w;
      };
      EXPECT_GT(width, std::max(shownWidth(c.header[column]), shownWidth(c.shown[column])))
          << "column " << column << ": " << line;
    }
    EXPECT_EQ(column, c.header.size());
  }
}

// A table created in a workbook someone else saved gets its widths and
// number formats added to that workbook's own; the other sheets keep theirs.
TEST_F(Interop, TableCreatedInAnotherWorkbookGetsItsFormats) {
  if (!Installed("soffice")) GTEST_SKIP() << "soffice is not installed";
  Output made = Soffice("--convert-to 'xls:MS Excel 97' --outdir " + Quote(dir_) + " " +
                        Quote(fs::path(QUORVEL_XLS_TEST_DATA) / "preserve.fods"));
  ASSERT_EQ(made.status, 0) << made.text;
  const fs::path original = dir_ / "preserve.xls";
  const fs::path grown = dir_ / "grown.xls";
  Workbook book = Workbook::Parse(ReadFile(original));
  book.AddSheet("runs", {CellValue::Text("参数"), CellValue::Text("土壤渗透率")}, {"", "0.000000"});
  book.AppendRows("runs", {{CellValue::Text("第1次计算"), CellValue::Number(1.5)}});
  WriteFile(grown, book.Serialize());

  // Both exports use the texts as shown, not the bare values, since a lost or renumbered number
  // format would leave the values unchanged.
  auto before = LibreOfficeCsv(original, true);
  auto after = LibreOfficeCsv(grown, true);
  EXPECT_EQ(after["runs"], (std::vector<std::vector<std::string>>{{"参数", "土壤渗透率"}, {"第1次计算", "1.500000"}}));
  EXPECT_EQ(after["data"], before["data"]);
  EXPECT_EQ(after["notes"], before["notes"]);
  // Makes sure the fixture really has a format that rounds; without one, equal texts before and
  // after would say nothing about formats being kept.
  EXPECT_EQ(before["data"].at(1).at(1), "45.12") << "the sheet's own two decimals";
}

TEST_F(Interop, FullSheetReadsInEveryReader) {
  if (!Installed("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
  // One row less than the limit, because the header takes the first. The last run is therefore
  // number 65535 in a sheet of 65536 rows.
  std::vector<Row> rows = ExperimentRows(static_cast<int>(xls::kMaxRows) - 1);
  Workbook book = Workbook::New();
  book.AddSheet("data", ExperimentHeader());
  book.AppendRows("data", rows);
  fs::path file = dir_ / "full.xls";
  WriteFile(file, book.Serialize());

  std::string messages;
  auto gnumeric = Ssconvert(file, messages);
  EXPECT_EQ(messages, "");
  ASSERT_EQ(gnumeric["data"].size(), xls::kMaxRows);
  EXPECT_EQ(gnumeric["data"].back()[0], "第65535次计算");
#ifdef QUORVEL_XLS_FREEXL_DUMP
  SheetCells freexl = Freexl(file);
  ASSERT_EQ(freexl["data"].size(), xls::kMaxRows);
  // The row count and the last row are enough here: the earlier rows have the same shape, and a
  // row lost on the way would show in the count.
  ExpectTypedMatches({freexl["data"].back()}, {rows.back()}, "freexl");
#endif
}

TEST_F(Interop, AppendKeepsWhatLibreOfficeSaved) {
  if (!Installed("soffice")) GTEST_SKIP() << "soffice is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import xlrd'").status != 0)
    GTEST_SKIP() << "python3-xlrd is not installed";
  // The workbook as lab staff leave it, saved by LibreOffice as BIFF8.
  Output made = Soffice("--convert-to 'xls:MS Excel 97' --outdir " + Quote(dir_) + " " +
                        Quote(fs::path(QUORVEL_XLS_TEST_DATA) / "preserve.fods"));
  ASSERT_EQ(made.status, 0) << made.text;
  const fs::path original = dir_ / "preserve.xls";
  const fs::path appended = dir_ / "appended.xls";
  ASSERT_TRUE(fs::exists(original)) << made.text;

  Workbook book = Workbook::Parse(ReadFile(original));
  const std::vector<Row> dataBefore = book.ReadSheet("data");
  const std::vector<Row> notesBefore = book.ReadSheet("notes");
  // One header and two rows. The expected range down to row 5 and the new sum further below depend
  // on this count.
  ASSERT_EQ(dataBefore.size(), 3u);
  std::vector<Row> added = {
      {CellValue::Text("第3次计算"), CellValue::Number(44.5), CellValue::Number(5)},
      {CellValue::Text("新的"), CellValue::Number(0.125), CellValue::Number(6)}};
  book.AppendRows("data", added);
  WriteFile(appended, book.Serialize());

  // Our own reader: the table grew by exactly those rows, the rest is as it was.
  Workbook back = Workbook::Parse(ReadFile(appended));
  std::vector<Row> dataWant = dataBefore;
  dataWant.insert(dataWant.end(), added.begin(), added.end());
  EXPECT_EQ(back.ReadSheet("data"), dataWant);
  EXPECT_EQ(back.ReadSheet("notes"), notesBefore);

  // Every stream but the Workbook stream is carried over byte for byte.
  Streams before = StreamsOf(original), after = StreamsOf(appended);
  // With the Workbook stream alone, the loop below would skip its one entry and prove nothing.
  EXPECT_GT(before.size(), 1u);
  for (auto& [name, bytes] : before) {
    if (name == "Workbook") continue;
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after[name], bytes) << name;
  }
  // Together with the loop, equal counts mean that no stream was added either.
  EXPECT_EQ(after.size(), before.size());

  // LibreOffice: the other sheet shows the same values and formulas, the
  // defined name covers the grown table (so the sum over it now includes
  // the new rows), the data sheet shows the new rows.
  auto csvBefore = LibreOfficeCsv(original);
  auto csvAfter = LibreOfficeCsv(appended);
  ASSERT_EQ(csvBefore["notes"].size(), 3u);
  auto notesWant = csvBefore["notes"];
  EXPECT_EQ(notesWant[2][1], "64.623402");
  // The appended numbers add up to 44.5 + 5 + 0.125 + 6 = 55.625, and 64.623402 + 55.625 =
  // 120.248402. The old sum here would mean that the defined name had not grown with the table.
  notesWant[2][1] = "120.248402";
  EXPECT_EQ(csvAfter["notes"], notesWant);
  ExpectCsvMatches(csvAfter["data"], dataWant, "LibreOffice");
  std::string fods = LibreOfficeFods(appended);
  // Formulas are searched for as they stand in the XML, so the ampersand and the quotes of the
  // last one appear as entities.
  for (const char* formula : {"of:=[.B1]*[.C1]+1", "of:=SUM([.B2:.D2])", "of:=SUM(data)",
                              "of:=[$data.A2]&amp;&quot;!&quot;"}) {
    EXPECT_NE(fods.find(formula), std::string::npos) << formula;
  }
  EXPECT_NE(fods.find("table:cell-range-address=\"$data.$A$1:.$C$5\""), std::string::npos);
  EXPECT_NE(fods.find("<text:span"), std::string::npos) << "rich text lost";

  // xlrd with formats: the old cells keep theirs, the numbers stay numbers.
  std::string log;
  SheetCells xlrd = Xlrd(appended, log);
  EXPECT_EQ(log, "");
  ExpectTypedMatches(xlrd["data"], dataWant, "xlrd");
  std::string logBefore;
  // xlrd reports the results stored with the formulas and does not calculate, so the notes must
  // equal the original's, the old sum included. The new sum appears in LibreOffice because it
  // recalculates.
  EXPECT_EQ(xlrd["notes"], Xlrd(original, logBefore)["notes"]);

#ifdef QUORVEL_XLS_FREEXL_DUMP
  SheetCells freexl = Freexl(appended);
  ExpectTypedMatches(freexl["data"], dataWant, "freexl");
#endif
}

// Whether an append to the first sheet of `file` finds its row block
// through the sheet's INDEX and DBCELL records instead of a whole walk.
bool FirstSheetScannedThroughIndex(const Bytes& file) {
  Bytes stream;
  for (const xls::CompoundEntry& e : xls::ReadCompoundFile(file).children) {
    if (e.name == "Workbook") stream = e.data;
  }
  std::size_t begin = 0;
  xls::RecordCursor globals(stream);
  for (xls::RecordView r = globals.Next(); r.type != xls::rec::kEof; r = globals.Next()) {
    // The first four bytes of a BoundSheet record give the offset of that sheet's BOF in the
    // stream. Testing begin against 0 keeps the first sheet and ignores the later ones.
    if (r.type == xls::rec::kBoundSheet && begin == 0) begin = xls::GetU32(r.data, 0);
  }
  xls::RecordCursor cursor(stream, begin);
  xls::RecordView r = cursor.Next();
  // Charts embedded in a sheet bring their own BOF and EOF, so the depth tells the sheet's end
  // from theirs. The sheet's BOF raises it to 1, a chart's to 2 and its EOF back to 1; the walk
  // stops at an EOF met at depth 1.
  for (int depth = 0; !(r.type == xls::rec::kEof && depth == 1); r = cursor.Next()) {
    if (r.type == xls::rec::kBof) ++depth;
    if (r.type == xls::rec::kEof) --depth;
  }
  // Covers the sheet from its BOF through its EOF. ScanSheet is also given the offset, because
  // positions inside the sheet's records count from the start of the stream.
  const std::span<const std::uint8_t> sheet(stream.data() + begin, r.End() - begin);
  // Unread parts remain when the scan could jump over row blocks; a whole walk leaves none.
  return xls::ScanSheet(sheet, begin).HasUnread();
}

// A table of many rows saved by another program, appended to: every reader
// sees the old rows and the new ones below them, as after a whole walk.
TEST_F(Interop, AppendToManyRowsSavedByOtherPrograms) {
  for (const char* program : {"soffice", "ssconvert", "/usr/bin/python3"}) {
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
  }
  if (RunCommand("/usr/bin/python3 -c 'import xlrd'").status != 0)
    GTEST_SKIP() << "python3-xlrd is not installed";
  Workbook ours = Workbook::New();
  ours.AddSheet("data", ExperimentHeader());
  ours.AppendRows("data", ExperimentRows(500));
  const fs::path source = dir_ / "source.xls";
  WriteFile(source, ours.Serialize());
  // LibreOffice keeps the file name when converting, so without a directory of its own it would
  // write over source.xls, which the ssconvert case still has to read.
  fs::create_directories(dir_ / "lo");
  struct Case {
    const char* name;
    std::string command;
    fs::path saved;
    // The scan path expected for files of this program; it makes sure that the two cases between
    // them cover both the indexed scan and the whole walk.
    bool throughIndex;
  };
  const std::vector<Case> cases = {
      {"LibreOffice",
       "soffice -env:UserInstallation=file://" + (dir_ / "profile").string() +
           " --headless --convert-to 'xls:MS Excel 97' --outdir " + Quote(dir_ / "lo") + " " +
           Quote(source),
       // LibreOffice writes neither INDEX nor DBCELL: the whole sheet is walked.
       dir_ / "lo" / "source.xls", false},
      {"ssconvert",
       "ssconvert --export-type=Gnumeric_Excel:excel_biff8 " + Quote(source) + " " +
           Quote(dir_ / "gnumeric.xls"),
       dir_ / "gnumeric.xls", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output made = RunCommand(c.command);
    ASSERT_EQ(made.status, 0) << made.text;
    const Bytes saved = ReadFile(c.saved);
    EXPECT_EQ(FirstSheetScannedThroughIndex(saved), c.throughIndex);
    EXPECT_NO_THROW(fuzz_check::RequireScanAgreesWithWholeWalk(saved));
    Workbook book = Workbook::Parse(saved);
    std::vector<Row> want = book.ReadSheet("data");
    // The header and 500 runs must have survived the other program's save, or the comparison after
    // the append would start from a damaged table.
    ASSERT_EQ(want.size(), 501u);
    // These rows fill three of the six columns, so the append also has to cope with rows shorter
    // than the ones above them.
    const std::vector<Row> added = {
        {CellValue::Text("第501次计算"), CellValue::Number(44.5), CellValue::Number(5)},
        {CellValue::Text("第502次计算"), CellValue::Number(0.125), CellValue::Number(6)}};
    book.AppendRows("data", added);
    want.insert(want.end(), added.begin(), added.end());
    // The stems differ, "source" and "gnumeric", so the two cases write separate files.
    const fs::path appended = dir_ / (std::string("appended-") + c.saved.stem().string() + ".xls");
    WriteFile(appended, book.Serialize());

    EXPECT_EQ(Workbook::Parse(ReadFile(appended)).ReadSheet("data"), want);
    std::string log;
    SheetCells xlrd = Xlrd(appended, log);
    EXPECT_EQ(log, "");
    ExpectTypedMatches(xlrd["data"], want, "xlrd");
    // LibreOffice reads the result in both cases, so a file saved by gnumeric and then patched is
    // also checked by a program that did not write it.
    ExpectCsvMatches(LibreOfficeCsv(appended)["data"], want, "LibreOffice");
  }
}

}  // namespace
