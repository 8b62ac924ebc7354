// Reading files of samples: encodings, separators, headers, quoting, and
// the files that cannot be read.
#include "batch/sample_reading.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "base/number_text.h"
#include "store/xls_workbook.h"
#include "tests/store/store_test_support.h"

namespace {

using batch::BatchFailure;
using batch::SampleTable;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The UTF-8 text in another encoding, as a spreadsheet program saves it.
std::vector<std::uint8_t> Encoded(const std::string& utf8, const char* encoding) {
  iconv_t converter = iconv_open(encoding, "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(iconv(converter, &in, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return Bytes(out);
}

std::vector<std::uint8_t> Prefixed(std::vector<std::uint8_t> mark, const std::vector<std::uint8_t>& body) {
  mark.insert(mark.end(), body.begin(), body.end());
  return mark;
}

// One sample with a Chinese name, the header in the window's labels.
std::string SamplesText(char separator) {
  std::string text;
  const std::vector<std::vector<std::string>> lines = {
      {"样品", "土粒密度", "土壤容重", ">1.0mm", "1.0～0.5mm", "0.5～0.25mm", "0.25～0.10mm",
       "0.10～0.05mm", "0.05～0.01mm", "0.01～0.003mm", "0.003～0.001mm", "<0.001mm", "饱和持水量", "剖面", "层次",
       "上界深度", "下界深度", "采样日期", "操作者", "备注", "土粒密度不确定度", "土壤容重不确定度", "机械组成不确定度"},
      {"黄土-1", "2.65", "1.25", "0", "5", "10", "20", "20", "20", "10", "10", "5", "45", "P1", "A", "0", "10",
       "2026-03-05", "李明", "表层", "0.01", "0.04", "1.5"},
  };
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) text += (i ? std::string(1, separator) : "") + line[i];
    text += "\r\n";
  }
  return text;
}

void ExpectTheOneSample(const SampleTable& table) {
  ASSERT_EQ(table.rows.size(), 1u);
  const std::array<std::string, batch::kColumnCount> expected = {
      "黄土-1", "2.65", "1.25", "0",  "5",          "10",   "20",   "20",  "20",   "10",   "10", "5",
      "45",     "P1",   "A",    "0",  "10",         "2026-03-05", "李明", "表层", "0.01", "0.04", "1.5"};
  EXPECT_EQ(table.rows[0].cells, expected);
  EXPECT_EQ(table.rows[0].line, 2u);
  for (bool present : table.present) EXPECT_TRUE(present);
  EXPECT_TRUE(table.ignoredHeaders.empty());
}

TEST(ReadingSamples, EveryEncodingAndSeparator) {
  struct Encoding {
    const char* name;
    std::vector<std::uint8_t> (*encode)(const std::string&);
  };
  const Encoding encodings[] = {
      {"UTF-8", [](const std::string& t) { return Bytes(t); }},
      {"UTF-8 with BOM", [](const std::string& t) { return Prefixed({0xEF, 0xBB, 0xBF}, Bytes(t)); }},
      {"GB18030", [](const std::string& t) { return Encoded(t, "GB18030"); }},
      {"UTF-16LE with BOM", [](const std::string& t) { return Prefixed({0xFF, 0xFE}, Encoded(t, "UTF-16LE")); }},
  };
  for (const Encoding& encoding : encodings) {
    for (const char separator : {',', ';', '\t'}) {
      SCOPED_TRACE(std::string(encoding.name) + " separated by '" + separator + "'");
      const std::vector<std::uint8_t> bytes = encoding.encode(SamplesText(separator));
      ExpectTheOneSample(batch::ParseCsvSamples(batch::DecodeSamplesText(bytes)));
    }
  }
}

TEST(ReadingSamples, HeaderNamesInEitherLanguageWithUnitsAndEitherTilde) {
  struct HeaderCase {
    const char* name;
    const char* header;
  };
  const HeaderCase cases[] = {
      {"English names, any case",
       "Sample,Particle_Density,BULK_DENSITY,class1,class2,class3,class4,class5,class6,class7,class8,"
       "class9,saturated_water,Profile,HORIZON,Top_Depth,bottom_depth,SAMPLING_DATE,operator,remark,u_particle_density,"
       "U_Bulk_Density,u_composition"},
      {"ASCII tildes and units in brackets",
       "样品,土粒密度 (g/cm³),土壤容重（g/cm³）,>1.0mm (%),1.0~0.5mm,0.5~0.25mm,0.25~0.10mm,"
       "0.10~0.05mm,0.05~0.01mm,0.01~0.003mm,0.003~0.001mm,<0.001MM,饱和持水量,剖面,层次,上界深度 (cm),下界深度（cm）,"
       "采样日期,操作者,备注,土粒密度不确定度 (g/cm³),土壤容重不确定度（g/cm³）,机械组成不确定度 (百分点)"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheOneSample(batch::ParseCsvSamples(std::string(c.header) +
                                              "\n黄土-1,2.65,1.25,0,5,10,20,20,20,10,10,5,45,P1,A,0,10,2026-03-05,李明,表层,0.01,0.04,1.5\n"));
  }
}

TEST(ReadingSamples, QuotesBlankRowsAndColumnsInAnyOrder) {
  const std::string text =
      "\n"
      "备注;class9;class8;class7;class6;class5;class4;class3;class2;class1;bulk_density;particle_density;颜色\n"
      "\"第一个; 有\"\"引号\"\"\n和换行\";5;10;10;20;20;20;10;5;0; 1.25 ;2.65\n"
      ";;;;;;;;;;;\n"
      "\n"
      "x;1;2;3;4;5;6;7;8;9;1.3;2.6\n";
  const SampleTable table = batch::ParseCsvSamples(text);
  EXPECT_FALSE(table.present[batch::kSampleName]);
  EXPECT_FALSE(table.present[batch::kSaturatedWater]);
  EXPECT_FALSE(table.present[batch::kTopDepth]);
  EXPECT_TRUE(table.present[batch::kRemark]);
  EXPECT_EQ(table.ignoredHeaders, std::vector<std::string>{"颜色"});
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].line, 3u);
  EXPECT_EQ(table.rows[1].line, 7u);  // the quoted line break counts as a line
  EXPECT_EQ(table.rows[0].cells[batch::kParticleDensity], "2.65");
  EXPECT_EQ(table.rows[0].cells[batch::kBulkDensity], "1.25");
  EXPECT_EQ(table.rows[0].cells[batch::kFirstClass], "0");
  EXPECT_EQ(table.rows[0].cells[batch::kLastClass], "5");
  EXPECT_EQ(table.rows[1].cells[batch::kFirstClass + 1], "8");
  EXPECT_EQ(table.rows[0].cells[batch::kRemark], "第一个; 有\"引号\"\n和换行");
  EXPECT_EQ(table.rows[1].cells[batch::kRemark], "x");
}

// Every shape a field takes, long or short, quoted or not, at the end of
// the text or not, reads as typed, and the next row keeps its line.
TEST(ReadingSamples, FieldsOfEveryShapeReadAsTyped) {
  const std::string header =
      "样品,土粒密度,土壤容重,class1,class2,class3,class4,class5,class6,class7,class8,class9\n";
  const std::string longText(std::size_t{3} << 20, 'n');
  struct FieldCase {
    const char* name;
    std::string row;       // the sample's row as the file has it, its line end included
    std::string sample;    // its name as read
    std::string density;   // its particle density as read
    std::size_t lines;     // lines the row takes
  };
  const std::vector<FieldCase> cases = {
      {"plain, the blanks around it dropped", " \tA b \t, 2.65 \n", "A b", "2.65", 1},
      {"quoted, holding a separator, doubled quotes and every line end", "\"a,b\"\"c\r\nd\ne\rf\",2.65\r\n",
       "a,b\"c\r\nd\ne\rf", "2.65", 4},
      {"quoted after blanks, its own blanks kept", "  \" A \",2.65\n", " A ", "2.65", 1},
      {"quotes inside an unquoted field, characters of it", "5\"x\",2\"65\n", "5\"x\"", "2\"65", 1},
      {"empty in quotes", "\"\",2.65\n", "", "2.65", 1},
      {"longer than a mebibyte", longText + ",2.65\n", longText, "2.65", 1},
      {"longer than a mebibyte in quotes, with a line break", "\"" + longText + "\n" + longText + "\",2.65\n",
       longText + "\n" + longText, "2.65", 2},
      {"the last of the text, without a line end", "A,2.65", "A", "2.65", 1},
      {"a separator last in the text", "A,2.65,", "A", "2.65", 1},
      {"a quoted field last in the text", "A,\"2.65\"", "A", "2.65", 1},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool lastInText = !c.row.ends_with('\n');
    const SampleTable table = batch::ParseCsvSamples(header + c.row + (lastInText ? "" : "B,2.6\n"));
    ASSERT_EQ(table.rows.size(), lastInText ? 1u : 2u);
    EXPECT_EQ(table.rows[0].line, 2u);
    EXPECT_EQ(table.rows[0].cells[batch::kSampleName], c.sample);
    EXPECT_EQ(table.rows[0].cells[batch::kParticleDensity], c.density);
    EXPECT_EQ(table.rows[0].cells[batch::kBulkDensity], "");
    EXPECT_EQ(table.rows[0].problem, "");
    if (lastInText) continue;
    EXPECT_EQ(table.rows[1].line, 2 + c.lines);
    EXPECT_EQ(table.rows[1].cells[batch::kSampleName], "B");
    EXPECT_EQ(table.rows[1].cells[batch::kParticleDensity], "2.6");
  }
}

TEST(ReadingSamples, SeparatorNamedInAFirstLine) {
  const SampleTable table = batch::ParseCsvSamples(
      "sep=;\r\n样品;土粒密度;土壤容重;class1;class2;class3;class4;class5;class6;class7;class8;class9\r\n"
      "A,1;2.65;1.25;0;5;10;20;20;20;10;10;5\r\n");
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].line, 3u);
  EXPECT_EQ(table.rows[0].cells[batch::kSampleName], "A,1");
  EXPECT_EQ(table.rows[0].cells[batch::kLastClass], "5");
}

// An unquoted decimal comma shifts the cells of a comma-separated row.
TEST(ReadingSamples, ValuesBeyondTheHeaderMarkTheRow) {
  const SampleTable table = batch::ParseCsvSamples(
      "样品,土粒密度,土壤容重,class1,class2,class3,class4,class5,class6,class7,class8,class9,,\n"
      "A,2,65,1,25,0,5,10,20,20,20,10,10,5\n"
      "B,2.65,1.25,0,5,10,20,20,20,10,10,5,,\n");
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].problem, "这一行有表头以外的值“10”，各值可能错了位（例如小数点写成了逗号）");
  EXPECT_EQ(table.rows[1].problem, "");
}

TEST(ReadingSamples, ShortRowsLeaveTheirLastCellsEmpty) {
  const SampleTable table =
      batch::ParseCsvSamples("样品,土粒密度,土壤容重,class1,class2,class3,class4,class5,class6,class7,"
                             "class8,class9\nA,2.65\n");
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].cells[batch::kParticleDensity], "2.65");
  EXPECT_EQ(table.rows[0].cells[batch::kBulkDensity], "");
}

TEST(ReadingSamples, RefusesWhatItCannotRead) {
  struct Refusal {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  const std::string header =
      "土粒密度,土壤容重,class1,class2,class3,class4,class5,class6,class7,class8,class9\n";
  const Refusal refusals[] = {
      {"empty file", {}, "样品文件是空的"},
      {"blank lines only", Bytes("\r\n ,, \n"), "样品文件是空的"},
      {"missing columns",
       Bytes("样品,土粒密度,容重,class1,class2,class3,class4,class5,class6,class7,class8\n"),
       "缺少这些列：土壤容重、<0.001mm。无法识别的列：容重。"},
      {"a column twice", Bytes("class1," + header), "表头有两列“>1.0mm”"},
      {"unterminated quote", Bytes(header + "2.65,\"1.25,0\n"), "第2行的引号没有结束"},
      {"neither UTF-8 nor GB18030", {'a', ',', 0x81, 0x20, '\n'}, "无法识别样品文件的编码"},
      {"broken UTF-8 after its BOM", {0xEF, 0xBB, 0xBF, 0xC3, 0x28}, "不是有效的 UTF-8 文本"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    try {
      batch::ParseCsvSamples(batch::DecodeSamplesText(r.bytes));
      ADD_FAILURE() << "read without a failure";
    } catch (const BatchFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(r.says), std::string::npos) << failure.what();
    }
  }
}

class ReadingSampleFiles : public store_test::TempDirTest {};

// The first sheet of a workbook: numbers read as a person types them,
// texts as they are; other sheets are not read.
TEST_F(ReadingSampleFiles, FirstSheetOfAWorkbook) {
  using xls::CellValue;
  xls::Row header;
  for (const char* name : {"样品", "土粒密度", "土壤容重", ">1.0mm", "1.0～0.5mm", "0.5～0.25mm",
                           "0.25～0.10mm", "0.10～0.05mm", "0.05～0.01mm", "0.01～0.003mm",
                           "0.003～0.001mm", "<0.001mm", "饱和持水量", "剖面", "层次", "上界深度", "下界深度", "采样日期",
                           "操作者", "备注", "土粒密度不确定度", "土壤容重不确定度", "机械组成不确定度"}) {
    header.push_back(CellValue::Text(name));
  }
  xls::Workbook book = xls::Workbook::New();
  book.AddSheet("样品", header);
  book.AppendRows("样品", {{CellValue::Text("黄土-1"), CellValue::Number(2.65), CellValue::Text("1.25"),
                           CellValue::Number(0), CellValue::Number(5), CellValue::Number(10),
                           CellValue::Number(20), CellValue::Number(20), CellValue::Number(20),
                           CellValue::Number(10), CellValue::Number(10), CellValue::Number(5),
                           CellValue::Number(45), CellValue::Text("P1"), CellValue::Text("A"),
                           CellValue::Number(0), CellValue::Text("10"),
                           CellValue::Number(46086), CellValue::Text("李明"), CellValue::Text("表层"),
                           CellValue::Number(0.01), CellValue::Text("0.04"), CellValue::Number(1.5)},
                          {},
                          {CellValue::Number(7), CellValue::Number(0.00001), CellValue::Number(1e20)}});
  book.AddSheet("other", {CellValue::Text("nothing")});
  store_test::WriteBytes(PathOf("samples.xls"), book.Serialize());

  const SampleTable table = batch::ReadSamples(PathOf("samples.xls"));
  ASSERT_EQ(table.rows.size(), 2u);
  ExpectTheOneSample({table.present, {table.rows[0]}, {}});
  EXPECT_EQ(table.rows[1].line, 4u);
  EXPECT_EQ(table.rows[1].cells[batch::kSampleName], "7");
  EXPECT_EQ(table.rows[1].cells[batch::kParticleDensity], "0.00001");
  EXPECT_EQ(table.rows[1].cells[batch::kBulkDensity], "100000000000000000000");
}

// A date typed into a spreadsheet is held as a number of days: in the
// sampling date's column it is read as the date it stands for; any other
// number stays a number, and one that is no day is left for the checks to
// refuse.
TEST_F(ReadingSampleFiles, DatesHeldAsNumbersOfDays) {
  using xls::CellValue;
  struct Serial {
    const char* name;
    double days;
    const char* text;
  };
  const Serial serials[] = {
      {"the first day", 1, "1900-01-01"},
      {"the last day of February 1900", 59, "1900-02-28"},
      {"the leap day 1900 never had", 60, "60"},
      {"the day after it", 61, "1900-03-01"},
      {"a day and a time of day", 46086.75, "2026-03-05"},
      {"the last day of year 9999", 2958465, "9999-12-31"},
      {"past year 9999", 2958466, "2958466"},
      {"day 0", 0, "0"},
      {"before any day", -1, "-1"},
  };
  xls::Row header;
  for (const char* name : {"采样日期", "土粒密度", "土壤容重", "class1", "class2", "class3", "class4", "class5",
                           "class6", "class7", "class8", "class9", "上界深度"}) {
    header.push_back(CellValue::Text(name));
  }
  std::vector<xls::Row> rows;
  for (const Serial& serial : serials) {
    xls::Row row(header.size(), CellValue::Number(5));
    row.front() = CellValue::Number(serial.days);
    row.back() = CellValue::Number(serial.days);
    rows.push_back(row);
  }
  xls::Workbook book = xls::Workbook::New();
  book.AddSheet("样品", header);
  book.AppendRows("样品", rows);
  store_test::WriteBytes(PathOf("dates.xls"), book.Serialize());

  const SampleTable table = batch::ReadSamples(PathOf("dates.xls"));
  ASSERT_EQ(table.rows.size(), std::size(serials));
  for (std::size_t i = 0; i < std::size(serials); ++i) {
    SCOPED_TRACE(serials[i].name);
    EXPECT_EQ(table.rows[i].cells[batch::kSamplingDate], serials[i].text);
    // Another column's number stays the number.
    EXPECT_EQ(base::ParseNumber(table.rows[i].cells[batch::kTopDepth]), serials[i].days);
    EXPECT_EQ(table.rows[i].cells[batch::kParticleDensity], "5");
  }
}

TEST_F(ReadingSampleFiles, MissingOrDamagedFiles) {
  store_test::WriteBytes(PathOf("damaged.xls"), {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0});
  store_test::WriteBytes(PathOf("newer.xlsx"), {0x50, 0x4B, 0x03, 0x04, 0x14, 0, 0, 0});
  const std::pair<const char*, const char*> cases[] = {
      {"none.csv", "不存在"},
      {"damaged.xls", "无法读取样品工作簿"},
      {"newer.xlsx", "工作簿不完整或已损坏"},
  };
  for (const auto& [name, says] : cases) {
    SCOPED_TRACE(name);
    try {
      batch::ReadSamples(PathOf(name));
      ADD_FAILURE() << "read without a failure";
    } catch (const BatchFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(says), std::string::npos) << failure.what();
    }
  }
}

}  // namespace
