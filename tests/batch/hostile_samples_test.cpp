// Samples files made to hang, flood or break the reader: what is no regular
// file, what is too large, malformed text, quoting that once took
// quadratic time, values that must not reach a message raw.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch/sample_reading.h"
#include "tests/store/store_test_support.h"

namespace {

using batch::BatchFailure;
using batch::SampleTable;

// Feeds the samples reader input built to stall it, exhaust it or leak raw bytes, and checks both
// the wording of each refusal and what is still read. Cases enter at one of three points:
// ReadSamples takes a path, DecodeSamplesText turns bytes into UTF-8 text, and ParseCsvSamples
// turns text into a table. RefusalOf turns a thrown BatchFailure into its message, so a case is
// judged by the phrase found in it. The header and sample constants here are the sound base which
// many cases spoil in one place, so changing them shifts the expected results below.
const std::string kHeader = "样品,土粒密度,土壤容重,class1,class2,class3,class4,class5,class6,class7,class8,class9";
// Twelve values for the twelve columns of kHeader; the nine class values add up to 100.
const std::string kSample = "A,2.65,1.25,0,5,10,20,20,20,10,10,5";

// Copies by length, so NUL bytes inside the text survive. The conversion to unsigned keeps the bit
// pattern, so '\xF4' arrives as 0xF4 even where char is signed.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Works on its own copy, so kHeader stays as it is. Every comma is replaced, which suits a header
// whose names contain none.
std::string WithSemicolons(std::string text) {
  std::replace(text.begin(), text.end(), ',', ';');
  return text;
}

// What the reading throws; "" when it reads.
std::string RefusalOf(const std::function<void()>& read) {
  try {
    // Only BatchFailure counts as a refusal. Any other exception passes through and fails the
    // test, so a crash in the reader cannot pass for a plain message.
    read();
  } catch (const BatchFailure& failure) {
    return failure.what();
  }
  return "";
}

// Whether a message is one line a terminal shows as it is: no control
// character, and short.
void ExpectPlainShortLine(const std::string& message) {
  // The limit counts bytes, not characters: a Chinese character takes three in UTF-8. The failure
  // output is cut as well, so that a huge message does not flood the log.
  EXPECT_LT(message.size(), 2000u) << message.substr(0, 2000);
  for (const char c : message) {
    // Without the cast, the bytes of a Chinese character would be negative where char is signed
    // and would count as control characters. The assertion leaves this helper at the first bad
    // character.
    ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << message.substr(0, 2000);
  }
}

class HostileSampleFiles : public store_test::TempDirTest {};

TEST_F(HostileSampleFiles, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnceAsASamplesFile) {
  const std::string fifo = PathOf("fifo.csv");
  // Opening a FIFO for reading normally blocks until a writer appears, so the reader has to learn
  // the file type without waiting on such an open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = PathOf("folder.csv");
  std::filesystem::create_directory(directory);
  // Sparse: no byte of it is on the disk.
  const std::string huge = PathOf("huge.csv");
  // The file has to exist before resize_file can stretch it. The result is 268435456 + 1 bytes
  // long, the 268435457 named in the expected message.
  store_test::WriteBytes(huge, Bytes(kHeader + "\n"));
  std::filesystem::resize_file(huge, batch::kMaxSamplesFileBytes + 1);

  struct Refusal {
    const char* name;
    std::string file;
    std::string says;
  };
  const Refusal refusals[] = {
      {"a FIFO no one writes to", fifo, "样品文件“" + fifo + "”是命名管道，不是普通文件"},
      {"an endless device", "/dev/zero", "样品文件“/dev/zero”是字符设备，不是普通文件"},
      {"a directory", directory, "样品文件“" + directory + "”是目录，不是普通文件"},
      {"one byte beyond the limit", huge,
       "样品文件“" + huge + "”有 268435457 字节，超过了可以读取的 268435456 字节"},
      {"a missing file", PathOf("none.csv"), "样品文件“" + PathOf("none.csv") + "”不存在"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const auto start = std::chrono::steady_clock::now();
    // The table is dropped; only the message matters. A path that is read after all gives "" and
    // fails the search below.
    const std::string message = RefusalOf([&] { batch::ReadSamples(r.file); });
    EXPECT_NE(message.find(r.says), std::string::npos) << message;
    EXPECT_EQ(message.find("工作簿"), std::string::npos) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

// Every refusal a CSV text can meet calls it a samples file, never a
// workbook.
TEST(HostileSamples, RefusalsOfACsvTextNameASamplesFile) {
  // Each text breaks a different rule of the parser. In the last one, kMaxRowValues commas
  // separate kMaxRowValues + 1 values, one more than a row may have.
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"empty", ""},
      {"missing columns", "样品,容重\n"},
      {"a column twice", kHeader + ",class1\n"},
      {"unterminated quote", kHeader + "\n\"A\n"},
      {"a sep= line naming no separator", "sep=\n" + kHeader + "\n"},
      {"too many values in a row", kHeader + "\n" + std::string(batch::kMaxRowValues, ',') + "\n"},
  };
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    const std::string message = RefusalOf([&] { batch::ParseCsvSamples(text); });
    EXPECT_NE(message.find("样品文件"), std::string::npos) << message;
    EXPECT_EQ(message.find("工作簿"), std::string::npos) << message;
  }
  // The limit is one row, so the second sample is the one that passes it.
  const std::string tooMany = RefusalOf([] { batch::ParseCsvSamples(kHeader + "\n" + kSample + "\n" + kSample + "\n",
                                                                    {.rows = 1}); });
  EXPECT_EQ(tooMany.find("工作簿"), std::string::npos) << tooMany;
}

// A quote inside an unquoted field is text; reading a few MiB of them once
// trimmed the field at every character.
TEST(HostileSamples, QuotesInsideAnUnquotedFieldReadInLinearTime) {
  // 4194304 quotes. Work that goes back over the field at each character would take about 8.8
  // million million steps, far beyond the time bound.
  const std::string quotes(std::size_t{4} << 20, '"');
  const auto start = std::chrono::steady_clock::now();
  // The leading x makes the field unquoted, so the quotes after it neither open a quoted field nor
  // collapse in pairs.
  const SampleTable table = batch::ParseCsvSamples(kHeader + "\nx" + quotes + ",2.65\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].cells[batch::kSampleName], "x" + quotes);
  EXPECT_EQ(table.rows[0].cells[batch::kParticleDensity], "2.65");
}

TEST(HostileSamples, OrdinaryFieldsReadAsTheyAlwaysHave) {
  // Each pair is the field as written in the file and the value expected from it. For example, the
  // field " a,""b"" " with its outer quotes reads as a blank, a,"b" and a blank: the comma and
  // both blanks stay, and each doubled quote becomes one.
  const std::pair<const char*, const char*> fields[] = {
      {"  a b\t", "a b"},            // blanks around an unquoted field dropped
      {"x\"\"y\"", "x\"\"y\""},      // quotes inside an unquoted field kept
      {"\" a,\"\"b\"\" \"", " a,\"b\" "},  // a quoted field kept whole, doubled quotes single
      {" \t\"q\"", "q"},             // blanks before the opening quote dropped
      {"\"q\"r s", "qr s"},          // text after the closing quote kept
      {"\"\"", ""},
  };
  for (const auto& [field, read] : fields) {
    SCOPED_TRACE(field);
    // The row has two of its twelve values and still becomes a table row; a short row is not a
    // reason to refuse the file.
    const SampleTable table = batch::ParseCsvSamples(kHeader + "\n" + field + ",2.65\n");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].cells[batch::kSampleName], read);
    // Shows that the field ended at the right comma. Had the quoted field been split at its inner
    // comma, the density would hold the rest of the name.
    EXPECT_EQ(table.rows[0].cells[batch::kParticleDensity], "2.65");
  }
}

TEST(HostileSamples, LineEndsOfEveryKindKeepTheLineNumbers) {
  // The first pair spells out its type so that the element type can be deduced; the bare braces
  // after it then convert to it.
  for (const auto& [name, end] : {std::pair<const char*, const char*>{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}}) {
    SCOPED_TRACE(name);
    const std::string e = end;
    {
      SCOPED_TRACE("a sep= line");
      const SampleTable table =
          batch::ParseCsvSamples("sep=;" + e + WithSemicolons(kHeader) + e + "A,1;2.65" + e + e + "B;2.6" + e);
      ASSERT_EQ(table.rows.size(), 2u);
      EXPECT_EQ(table.rows[0].line, 3u);
      EXPECT_EQ(table.rows[0].cells[batch::kSampleName], "A,1");
      EXPECT_EQ(table.rows[1].line, 5u);
      EXPECT_EQ(table.rows[1].cells[batch::kParticleDensity], "2.6");
    }
    {
      SCOPED_TRACE("a line break inside quotes");
      const SampleTable table = batch::ParseCsvSamples(kHeader + e + "\"A" + e + "B\",2.65" + e + "C,2.6" + e);
      ASSERT_EQ(table.rows.size(), 2u);
      EXPECT_EQ(table.rows[0].cells[batch::kSampleName], "A" + e + "B");
      EXPECT_EQ(table.rows[1].line, 4u);
    }
  }
}

// A sep= line names one ASCII character; anything else would split the
// UTF-8 characters of the file or its lines.
TEST(HostileSamples, ASepLineNamingNoUsableSeparatorIsRefused) {
  const std::pair<const char*, std::string> lines[] = {
      {"nothing before the line end", "sep=\n"},
      {"nothing at the end of the text", "sep="},
      {"a quote", "sep=\"\n"},
      {"a Chinese semicolon", "sep=；\n"},
      {"a carriage return", "sep=\r"},
  };
  for (const auto& [name, line] : lines) {
    SCOPED_TRACE(name);
    const std::string message = RefusalOf([&] { batch::ParseCsvSamples(line + WithSemicolons(kHeader) + "\n"); });
    EXPECT_NE(message.find("没有指定可用的分隔符"), std::string::npos) << message;
    // A message that repeated the carriage return or the line end raw would fail here.
    ExpectPlainShortLine(message);
  }
}

// GB18030 the way iconv reads it, as an independent model.
std::string Gb18030Text(const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", "GB18030");
  // A GB18030 character takes one to four bytes and at most four in UTF-8, so four output bytes
  // for each input byte are enough.
  std::string out(bytes.size() * 4 + 4, '\0');
  // iconv takes a non-const input pointer but does not change the input bytes.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(iconv(converter, &in, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(converter);
  // outLeft is the room not used, so the difference is the length written.
  out.resize(out.size() - outLeft);
  return out;
}

// Bytes that are no UTF-8 are never passed on as text: they are GB18030
// or refused.
TEST(HostileSamples, MalformedUtf8IsNeverReadAsUtf8) {
  struct Form {
    const char* name;
    std::string bytes;
    bool gb18030;  // GB18030 reads them
  };
  // In GB18030 a lead byte lies between 0x81 and 0xFE. ED A0 80 gives the pair ED A0 and then 80,
  // which can start no character; the other refused forms fail on 80 in the same way. C0 AF is one
  // valid pair, and F7 BF BF BF is two.
  const Form forms[] = {
      {"a five-byte form", "\xF8\x88\x80\x80\x80", false},
      {"a six-byte form", "\xFC\x84\x80\x80\x80\x80", false},
      {"just above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"an overlong slash", "\xC0\xAF", true},
      {"the largest four-byte form", "\xF7\xBF\xBF\xBF", true},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    const std::string body = "a," + form.bytes + "\n";
    {
      SCOPED_TRACE("after a UTF-8 byte order mark");
      // The mark settles the encoding, so there is no falling back to GB18030: even the two forms
      // which GB18030 reads are refused here.
      const std::string message = RefusalOf([&] { batch::DecodeSamplesText(Bytes("\xEF\xBB\xBF" + body)); });
      EXPECT_NE(message.find("不是有效的 UTF-8 文本"), std::string::npos) << message;
    }
    SCOPED_TRACE("without a byte order mark");
    if (form.gb18030) {
      EXPECT_EQ(batch::DecodeSamplesText(Bytes(body)), Gb18030Text(body));
    } else {
      const std::string message = RefusalOf([&] { batch::DecodeSamplesText(Bytes(body)); });
      EXPECT_NE(message.find("无法识别样品文件的编码"), std::string::npos) << message;
    }
  }
  SCOPED_TRACE("the last code point is UTF-8");
  // F4 8F BF BF is U+10FFFF, directly below the refused F4 90 80 80, so the two cases hold the
  // upper limit from both sides.
  EXPECT_EQ(batch::DecodeSamplesText(Bytes("a,\xF4\x8F\xBF\xBF\n")), "a,\xF4\x8F\xBF\xBF\n");
}

TEST(HostileSamples, WhatIsNoTextIsRefused) {
  // The string with a NUL needs its length of 3, since a plain literal would end at the NUL. In
  // the last case the zero bytes beside the letters are ordinary UTF-16; only the unit 0, 0 is a
  // NUL character.
  const std::pair<const char*, std::vector<std::uint8_t>> refusals[] = {
      {"a NUL byte", Bytes(kHeader + "\n" + std::string("A\0B", 3) + ",2.65\n")},
      {"UTF-16 without its byte order mark", {'a', 0, ',', 0, 'b', 0, '\n', 0}},
      {"a NUL character in UTF-16", {0xFF, 0xFE, 'a', 0, 0, 0, '\n', 0}},
  };
  for (const auto& [name, bytes] : refusals) {
    SCOPED_TRACE(name);
    const std::string message = RefusalOf([&] { batch::DecodeSamplesText(bytes); });
    EXPECT_NE(message.find("样品文件含有空字符"), std::string::npos) << message;
  }
  SCOPED_TRACE("UTF-16 with an odd number of bytes");
  // The literal is in two parts because a is a hex digit and would otherwise join \xFE. After the
  // two bytes of the mark, three remain: one whole unit and half of another.
  const std::string message = RefusalOf([] { batch::DecodeSamplesText(Bytes(std::string("\xFF\xFE" "a\0\n", 5))); });
  EXPECT_NE(message.find("不是有效的 UTF-16LE 文本"), std::string::npos) << message;
}

// Reading stops at the first row beyond the limit: the unterminated quote
// after it is never reached.
TEST(HostileSamples, SampleRowsBeyondTheLimitAreRefusedAsSoonAsPassed) {
  const std::string rows = kHeader + "\n\n" + kSample + "\n\n\n" + kSample + "\n" + kSample + "\n";
  const SampleTable table = batch::ParseCsvSamples(rows, {.rows = 3});
  EXPECT_EQ(table.rows.size(), 3u);  // blank lines count for nothing

  const std::string message = RefusalOf([&] { batch::ParseCsvSamples(rows + kSample + "\n\"A\n", {.rows = 3}); });
  EXPECT_NE(message.find("样品文件的样品多于 3 行（第8行已超出）"), std::string::npos) << message;
}

TEST(HostileSamples, ARowOfMoreValuesThanTheLimitIsRefused) {
  // The name and kMaxRowValues - 1 commas make exactly kMaxRowValues values, the most a row may
  // have.
  const std::string separators(batch::kMaxRowValues - 1, ',');
  const SampleTable table = batch::ParseCsvSamples(kHeader + "\nA" + separators + "\n");
  ASSERT_EQ(table.rows.size(), 1u);
  // The row runs far beyond the twelve columns, but the extra values are empty, so they are not
  // reported as a shift.
  EXPECT_EQ(table.rows[0].problem, "");

  // One more comma passes the limit in the sample row; the header passes it by twelve.
  const std::pair<const char*, std::string> texts[] = {
      {"a sample row", kHeader + "\nA" + separators + ",\n"},
      {"the header", kHeader + std::string(batch::kMaxRowValues, ',') + "\n"},
  };
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    const std::string message = RefusalOf([&] { batch::ParseCsvSamples(text); });
    EXPECT_NE(message.find("行的值多于 1048576 个"), std::string::npos) << message.substr(0, 2000);
  }
}

// Values from the file reach a message escaped and cut short; the table
// keeps them as the file has them.
TEST(HostileSamples, ValuesFromTheFileReachMessagesShownAndShort) {
  // Sent raw to a terminal, these sequences would set the window title and clear the screen.
  const std::string escape = "\x1B]0;title\x07\x1B[2J";
  const std::string huge(std::size_t{10} << 20, '9');
  {
    SCOPED_TRACE("values beyond the header");
    // kSample fills all twelve columns, so the value added to each row is a thirteenth. Such a row
    // stays in the table with its problem noted, and the file is not refused.
    const SampleTable table = batch::ParseCsvSamples(kHeader + "\n" + kSample + "," + escape + "\n" + kSample +
                                                     "," + huge + "\n");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].problem,
              "这一行有表头以外的值“\\x1B]0;title\\x07\\x1B[2J”，各值可能错了位（例如小数点写成了逗号）");
    // The first 60 characters are shown, then the full count: 10 << 20 is 10485760.
    EXPECT_NE(table.rows[1].problem.find(std::string(60, '9') + "…（共 10485760 个字符）"), std::string::npos);
    ExpectPlainShortLine(table.rows[1].problem);
  }
  std::string manyUnknown = "土粒密度";
  for (int i = 0; i < 1'000'000; ++i) manyUnknown += ",u" + std::to_string(i);
  // Each header lacks required columns, so it is refused, and the message lists the names it did
  // not recognise.
  const std::pair<const char*, std::string> headers[] = {
      {"an escape sequence", "样品," + escape + ",土粒密度"},
      {"a 10 MB name", huge + ",土粒密度"},
      {"a million names", manyUnknown},
  };
  // Matched to headers by position, so both lists must keep the same order. Of the million names
  // the first twenty, u0 to u19, are shown, followed by the total.
  const char* const shown[] = {"无法识别的列：\\x1B]0;title\\x07\\x1B[2J。",
                               "无法识别的列：" "999999999999999999999999999999999999999999999999999999999999"
                               "…（共 10485760 个字符）。",
                               "无法识别的列：u0、u1、u2、u3、u4、u5、u6、u7、u8、u9、u10、u11、u12、u13、u14、u15、"
                               "u16、u17、u18、u19、…（共 1000000 个）。"};
  for (std::size_t i = 0; i < std::size(headers); ++i) {
    SCOPED_TRACE(headers[i].first);
    const std::string message = RefusalOf([&] { batch::ParseCsvSamples(headers[i].second + "\n"); });
    EXPECT_NE(message.find(shown[i]), std::string::npos) << message.substr(0, 2000);
    ExpectPlainShortLine(message);
  }
  SCOPED_TRACE("the table keeps the names as they are");
  // With every required column present, an unknown one is not refused but listed in
  // ignoredHeaders, unescaped: escaping belongs to the messages, not to the data.
  const SampleTable table = batch::ParseCsvSamples(kHeader + "," + escape + "\n" + kSample + "\n");
  EXPECT_EQ(table.ignoredHeaders, std::vector<std::string>{escape});
}

// Shapes of a file that once flooded the memory or the message line: each
// is read or refused plainly, within a generous bound against a hang.
TEST(HostileSamples, HugeLinesAndCountlessBlankLines) {
  const std::string blankLines(std::size_t{4} << 20, '\n');
  struct Shape {
    const char* name;
    std::string text;
    const char* refusal;  // nullptr when the one sample is read
  };
  // The 16 MiB line is a header of one unknown name, so the refusal is about missing columns. In
  // the other two shapes the blank lines must leave no rows behind, and just the one sample is
  // found.
  const Shape shapes[] = {
      {"a 16 MiB line without separators", std::string(std::size_t{16} << 20, 'a'), "缺少这些列"},
      {"4 Mi blank lines before the header and after it", blankLines + kHeader + "\n" + blankLines + kSample + "\n",
       nullptr},
      {"4 Mi CR line ends", std::string(std::size_t{4} << 20, '\r') + kHeader + "\r" + kSample + "\r", nullptr},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const auto start = std::chrono::steady_clock::now();
    if (shape.refusal) {
      const std::string message = RefusalOf([&] { batch::ParseCsvSamples(shape.text); });
      EXPECT_NE(message.find(shape.refusal), std::string::npos) << message.substr(0, 2000);
      ExpectPlainShortLine(message);
    } else {
      const SampleTable table = batch::ParseCsvSamples(shape.text);
      ASSERT_EQ(table.rows.size(), 1u);
      EXPECT_EQ(table.rows[0].cells[batch::kParticleDensity], "2.65");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
}

}  // namespace
