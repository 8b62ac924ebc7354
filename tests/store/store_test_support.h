// Helpers shared by the store's tests: a temporary directory per test and
// reading a workbook file back through the codec.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "store/xls_workbook.h"
#include "tests/support/scratch_dir.h"

namespace store_test {

namespace fs = std::filesystem;

inline std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<xls::Row> ReadDataSheet(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = ReadBytes(file);
  return xls::Workbook::Parse(bytes).ReadSheet("data");
}

// What identifies one version of a file on the disk: a rewrite changes it.
struct FileVersion {
  ino_t inode = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileVersion&) const = default;
};

inline FileVersion VersionOf(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {};
  return {status.st_ino, std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
}

struct OtherUser {
  uid_t uid;
  gid_t gid;
};

// nobody:nogroup, when this process may become them or give files to them.
inline std::optional<OtherUser> Nobody() {
  const passwd* user = ::getpwnam("nobody");
  const group* group = ::getgrnam("nogroup");
  if (user == nullptr || group == nullptr || ::geteuid() != 0) return std::nullopt;
  return OtherUser{user->pw_uid, group->gr_gid};
}

// Each test works in a fresh directory of its own, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("quorvel-store");
    dir_ = scratch_->Path();
  }
  void TearDown() override { scratch_.reset(); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<ScratchDir> scratch_;
  fs::path dir_;
};

}  // namespace store_test
