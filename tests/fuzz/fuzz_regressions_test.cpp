// Every input with which the fuzzer found a fault stays in
// tests/data/fuzz/regressions: each must now be refused with a FormatError
// or survive the round trip of the fuzz target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/workbook_round_trip.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegressions, EveryFindingIsRefusedCleanlyOrSurvivesTheRoundTrip) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(QUORVEL_FUZZ_REGRESSIONS)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no findings in " << QUORVEL_FUZZ_REGRESSIONS;
  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    try {
      fuzz_check::RoundTrip(bytes);
    } catch (const std::exception& e) {
      ADD_FAILURE() << file.filename() << ": " << e.what();
    }
  }
}

}  // namespace
