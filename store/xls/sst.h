// The shared string table: every text of LABELSST cells, referenced by its
// index. Strings keep their formatting runs and phonetic data as stored so
// that cells of other sheets show exactly what they showed before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/xls/records.h"

namespace xls {

struct SstString {
  std::u16string text;
  std::vector<std::uint8_t> runs;      // 4 bytes per formatting run
  std::vector<std::uint8_t> phonetic;  // ExtRst, as stored
};

class SharedStrings {
 public:
  // `chunks` are the data of the SST record and of its CONTINUE records.
  static SharedStrings Parse(std::vector<std::span<const std::uint8_t>> chunks);

  std::size_t Size() const { return strings_.size(); }
  const SstString& At(std::size_t index) const { return strings_.at(index); }
  // Index of a plain string with this text, added when there is none yet;
  // counts one more reference.
  std::uint32_t Reference(std::u16string text);
  // Index of a new plain string of a text its caller knows no plain
  // string has; counts one more reference.
  std::uint32_t AddNew(std::u16string text);
  // Counts one more reference to a string its caller knows is there.
  void CountReference() {
    if (references_ < kMostReferences) ++references_;
  }

  // SST, its CONTINUE records and EXTSST, written where the writer's output
  // starts the Workbook stream.
  void Write(RecordWriter& w) const;

 private:
  static constexpr std::uint32_t kMostReferences = 0xFFFFFFFFu;
  std::optional<std::uint32_t> ScanPlain(const std::u16string& text) const;
  void IndexPlain(std::size_t index);
  std::uint32_t Add(std::u16string text);

  std::vector<SstString> strings_;
  std::uint32_t references_ = 0;
  // The first few lookups scan the table instead: a row appended to a
  // workbook of thousands of strings looks up one label or a few, which
  // costs less than indexing them all. Made at the lookup after those.
  std::unordered_map<std::u16string, std::uint32_t> plainIndex_;
  bool indexed_ = false;
  int scannedLookups_ = 0;
};

}  // namespace xls
