// The OLE2 compound file around the Workbook stream, read and written with
// libgsf. Every storage and stream is held in memory as it was read, so
// that a rewrite carries them over unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xls {

struct CompoundEntry {
  std::string name;  // UTF-8, as libgsf gives it
  bool storage = false;
  std::array<std::uint8_t, 16> classId{};  // storages only
  std::vector<std::uint8_t> data;          // streams only
  std::vector<CompoundEntry> children;     // storages only
};

// The root storage. Throws FormatError when the bytes are no compound file.
CompoundEntry ReadCompoundFile(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> WriteCompoundFile(const CompoundEntry& root);

}  // namespace xls
