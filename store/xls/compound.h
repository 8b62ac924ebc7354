// The OLE2 compound file around the Workbook stream, read and written with
// libgsf. Every storage and stream is held in memory as it was read, so
// that a rewrite carries them over unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

struct CompoundEntry {
  std::string name;  // UTF-8, as libgsf gives it
  bool storage = false;
  std::array<std::uint8_t, 16> classId{};  // storages only
  std::vector<std::uint8_t> data;          // streams only
  // Instead of data, a stream used where it lies in the bytes read.
  std::span<const std::uint8_t> inPlace;
  // Written after data, for a stream handed over in parts; never read.
  std::vector<std::span<const std::uint8_t>> pieces;
  std::vector<CompoundEntry> children;  // storages only
};

// The root storage. Throws FormatError when the bytes are no compound file.
// The root stream named `inPlaceStream` is not copied when it lies in the
// bytes in one piece: its entry then spans the bytes, which must outlive it.
CompoundEntry ReadCompoundFile(std::span<const std::uint8_t> bytes,
                               std::string_view inPlaceStream = {});
// The leading records of the named stream of the root of the compound file
// open as `fd`, up to and including the first record of type lastType, read
// without reading the rest of the file (and with pread, so that fd's offset
// is of no account). Nothing when there is no such stream or its records
// break off or exceed their size; the full reading then names the fault.
std::optional<std::vector<std::uint8_t>> ReadStreamHeadOfFile(int fd,
                                                              std::string_view streamName,
                                                              std::uint16_t lastType);
// Writes the compound file into the open file `fd` from its start. Returns
// 0, or the error number of a failed write; throws FormatError when libgsf
// cannot lay the file out.
int WriteCompoundFile(const CompoundEntry& root, int fd);
// The same, as bytes in memory.
std::vector<std::uint8_t> WriteCompoundFile(const CompoundEntry& root);

}  // namespace xls
