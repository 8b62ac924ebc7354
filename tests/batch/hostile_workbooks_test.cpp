// Hostile workbooks of samples: archives that unpack to far more than they
// hold, XML that would expand without end, tables that would fill memory,
// names that lead out of the archive, password-protected, truncated and
// damaged workbooks, and a sheet that does not exist. Each is refused in
// plain words, in a child process whose memory is measured, and no results
// file is left.
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "store/xls/compound.h"
#include "tests/store/store_test_support.h"
#include "tests/store/zip_writing.h"

namespace {

namespace fs = std::filesystem;
using store_test::Entry;
using store_test::WriteZip;

// The memory a batch may take, whatever its input.
constexpr long kMemoryCapKiB = 500 * 1024;

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string InlineCell(const std::string& text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; }

// A header of the required columns and one sample.
std::string SampleRows() {
  std::string header = "<row r=\"1\">";
  for (const char* name : {"土粒密度", "土壤容重", "class1", "class2", "class3", "class4", "class5", "class6",
                           "class7", "class8", "class9"}) {
    header += InlineCell(name);
  }
  std::string sample = "<row r=\"2\">";
  for (const char* value : {"2.65", "1.25", "0", "5", "10", "20", "20", "20", "10", "10", "5"}) {
    sample += std::string("<c><v>") + value + "</v></c>";
  }
  return header + "</row>" + sample + "</row>";
}

std::string SheetXml(const std::string& rows) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain + "\"><sheetData>" +
         rows + "</sheetData></worksheet>";
}

// The parts an .xlsx workbook of one sheet "样品" needs, with the sheet's
// XML and, when given, shared strings.
std::vector<Entry> Xlsx(const std::string& sheet, const std::string& sharedStrings = {}) {
  const std::string type = std::string(kRelationships) + "/";
  std::vector<Entry> entries = {
      {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + type + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                      "</Relationships>"},
      {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRelationships +
                              "\"><sheets><sheet name=\"样品\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
       "</Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
  };
  if (!sharedStrings.empty()) entries.push_back({"xl/sharedStrings.xml", sharedStrings});
  return entries;
}

std::string BillionLaughs() {
  std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) doctype += "&lol" + std::to_string(i - 1) + ";";
    doctype += "\">";
  }
  return doctype + "]><worksheet xmlns=\"" + kMain + "\"><sheetData><row><c t=\"inlineStr\"><is><t>&lol9;</t></is>"
                                                     "</c></row></sheetData></worksheet>";
}

// Ten million distinct strings, packed no tighter than text packs.
std::string TenMillionSharedStrings() {
  std::string strings = std::string("<sst xmlns=\"") + kMain + "\">";
  strings.reserve(std::size_t{230} << 20);
  for (long long i = 0; i < 10'000'000; ++i) (strings += "<si><t>").append(std::to_string(i * 7919)) += "</t></si>";
  return strings + "</sst>";
}

// An .ods sheet whose one row of numbers, right across the sheet, is
// repeated a million times below the header.
std::vector<Entry> RepeatedOds() {
  std::string header = "<table:table-row>";
  for (const char* name : {"土粒密度", "土壤容重", "class1", "class2", "class3", "class4", "class5", "class6",
                           "class7", "class8", "class9"}) {
    header += std::string("<table:table-cell office:value-type=\"string\"><text:p>") + name + "</text:p></table:table-cell>";
  }
  const std::string content =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"样品\">" + header + "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell table:number-columns-repeated=\"16384\" "
      "office:value-type=\"float\" office:value=\"5\"/></table:table-row>"
      "</table:table></office:spreadsheet></office:body></office:document-content>";
  return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}};
}

// Excel's password-protected workbook: an OLE2 compound file around the
// encrypted package, not a Workbook stream.
std::vector<std::uint8_t> EncryptedPackage() {
  xls::CompoundEntry root;
  root.storage = true;
  for (const char* name : {"EncryptionInfo", "EncryptedPackage"}) {
    xls::CompoundEntry stream;
    stream.name = name;
    stream.data.assign(4096, 0x5A);
    root.children.push_back(std::move(stream));
  }
  return xls::WriteCompoundFile(root);
}

// A line of /proc/self/status in KiB: VmRSS (now) or VmHWM (at most).
long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

struct Outcome {
  std::string message;  // the batch's failure; empty when it did not fail
  long grownKiB = -1;   // the memory the batch took at most, beyond what the child had from the start
  bool ended = false;   // the child ended by itself
};

// The batch of the samples in a child process, so that the memory it takes
// is measured on its own: a forked child starts with its parent's pages,
// so its growth from its start is the batch's.
Outcome RunChild(const batch::BatchOptions& options) {
  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::alarm(120);  // a hang fails the row instead of stopping the test
    const long start = StatusKiB("VmRSS");
    std::string message = "(read without a failure)";
    try {
      batch::RunBatch(options);
    } catch (const batch::BatchFailure& failure) {
      message = failure.what();
    } catch (const std::exception& failure) {
      message = std::string("(not a refusal: ") + failure.what() + ")";
    }
    const std::string report = std::to_string(StatusKiB("VmHWM") - start) + "\n" + message;
    const ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  Outcome outcome;
  outcome.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const std::size_t lineEnd = report.find('\n');
  if (outcome.ended && lineEnd != std::string::npos) {
    outcome.grownKiB = std::stol(report.substr(0, lineEnd));
    outcome.message = report.substr(lineEnd + 1);
  }
  return outcome;
}

class HostileWorkbooks : public store_test::TempDirTest {};

TEST_F(HostileWorkbooks, EachIsRefusedInPlainWordsWithinTheMemoryCapAndNothingIsWritten) {
  struct Hostile {
    const char* name;
    const char* file;
    const char* sheet;
    const char* says;
  };
  const std::string ordinary = SheetXml(SampleRows());
  WriteZip(dir_ / "ordinary.xlsx", Xlsx(ordinary));
  {
    std::vector<Entry> bomb = Xlsx(SheetXml(SampleRows() + std::string(std::size_t{64} << 20, ' ')));
    WriteZip(dir_ / "bomb.xlsx", bomb);
  }
  WriteZip(dir_ / "laughs.xlsx", Xlsx(BillionLaughs()));
  WriteZip(dir_ / "strings.xlsx", Xlsx(ordinary, TenMillionSharedStrings()));
  std::vector<Entry> outward = Xlsx(ordinary);
  outward.push_back({"../../outside.xml", "<x/>"});
  WriteZip(dir_ / "outward.xlsx", outward);
  std::vector<Entry> absolute = Xlsx(ordinary);
  absolute.push_back({"/etc/outside.xml", "<x/>"});
  WriteZip(dir_ / "absolute.xlsx", absolute);
  std::vector<Entry> crowded = Xlsx(ordinary);
  for (int i = 0; i < 10'000; ++i) crowded.push_back({"xl/media/" + std::to_string(i) + ".bin", "x"});
  WriteZip(dir_ / "crowded.xlsx", crowded);
  WriteZip(dir_ / "repeated.ods", RepeatedOds());
  WriteZip(dir_ / "cut-xml.xlsx", Xlsx(ordinary.substr(0, ordinary.size() / 2)));
  store_test::WriteBytes(dir_ / "encrypted.xlsx", EncryptedPackage());
  std::vector<std::uint8_t> whole = store_test::ReadBytes(dir_ / "ordinary.xlsx");
  whole.resize(whole.size() / 2);
  store_test::WriteBytes(dir_ / "truncated.xlsx", whole);
  const bool zipEncryption = zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0;
  if (zipEncryption) WriteZip(dir_ / "encrypted-zip.xlsx", Xlsx(ordinary), "密码");

  const Hostile hostile[] = {
      {"a zip bomb", "bomb.xlsx", "", "像是解压炸弹"},
      {"a billion laughs", "laughs.xlsx", "", "带有 DTD"},
      {"ten million shared strings", "strings.xlsx", "", "共享字符串多于"},
      {"a name leading out of the archive", "outward.xlsx", "", "指向工作簿以外的位置"},
      {"an absolute name", "absolute.xlsx", "", "指向工作簿以外的位置"},
      {"more entries than a workbook has", "crowded.xlsx", "", "文件多于 10000 个"},
      {"a row repeated a million times right across the sheet", "repeated.ods", "", "单元格太多"},
      {"a sheet whose XML breaks off", "cut-xml.xlsx", "", "不是完好的 XML"},
      {"a password-protected workbook", "encrypted.xlsx", "", "有密码保护"},
      {"a password-protected zip archive", zipEncryption ? "encrypted-zip.xlsx" : nullptr, "", "有密码保护"},
      {"a truncated workbook", "truncated.xlsx", "", "不完整或已损坏"},
      {"a sheet that does not exist", "ordinary.xlsx", "不存在", "没有名为“不存在”的工作表；它有：样品"},
  };
  for (const Hostile& h : hostile) {
    SCOPED_TRACE(h.name);
    if (h.file == nullptr) {
      std::cout << "libzip cannot encrypt here; '" << h.name << "' is not tried\n";
      continue;
    }
    batch::BatchOptions options;
    options.samples = dir_ / h.file;
    options.sheet = h.sheet;
    options.results = dir_ / "results.xls";
    const Outcome outcome = RunChild(options);
    EXPECT_TRUE(outcome.ended);
    EXPECT_NE(outcome.message.find(h.says), std::string::npos) << outcome.message;
    EXPECT_GE(outcome.grownKiB, 0);
    EXPECT_LT(outcome.grownKiB, kMemoryCapKiB);
    EXPECT_FALSE(fs::exists(*options.results));
  }
  // The ordinary workbook the hostile ones are made from is read.
  batch::BatchOptions options;
  options.samples = dir_ / "ordinary.xlsx";
  options.results = dir_ / "results.csv";
  EXPECT_EQ(batch::RunBatch(options).computed, 1u);
}

}  // namespace
