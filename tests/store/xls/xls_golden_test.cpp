// The empty workbooks the program creates on its first start and the
// appends the store patches by hand, byte for byte as committed under
// tests/data/golden: any change to what the codec writes shows here, and is made on purpose by regenerating the files (see
// make_golden.cpp) after looking at them in the spreadsheet programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(XlsGolden, WorkbooksAndAppendsAreByteForByteTheCommittedOnes) {
  const ScratchDir scratch("quorvel-golden");
  const fs::path& dir = scratch.Path();
  const std::string command = std::string(QUORVEL_XLS_MAKE_GOLDEN) + " '" + dir.string() + "' '" + QUORVEL_XLS_GOLDEN_DATA + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  for (const char* name : {"实验数据.xls", "实验数据二.xls", "experiment-one-row.xls", "grid-one-block.xls",
                           "grid-four-blocks.xls", "libreoffice-saved-one-row.xls"}) {
    SCOPED_TRACE(name);
    const Bytes golden = ReadFile(fs::path(QUORVEL_XLS_GOLDEN_DATA) / name);
    const Bytes made = ReadFile(dir / name);
    ASSERT_FALSE(golden.empty()) << "no golden file";
    ASSERT_EQ(made.size(), golden.size());
    std::size_t first = 0;
    while (first < made.size() && made[first] == golden[first]) ++first;
    EXPECT_EQ(first, made.size()) << "first differing byte at offset " << first
                                  << "; regenerate with xls_make_golden on purpose only";
  }
}

}  // namespace
