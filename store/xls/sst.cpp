#include "store/xls/sst.h"

#include <algorithm>
#include <limits>

#include "store/xls/bytes.h"
#include "store/xls/records.h"
#include "store/xls/text.h"

namespace xls {

namespace {

constexpr std::uint8_t kHighByte = 0x01;
constexpr std::uint8_t kHasPhonetic = 0x04;
constexpr std::uint8_t kHasRuns = 0x08;
constexpr std::size_t kRunSize = 4;

std::size_t StringHeaderSize(const SstString& s) {
  return 3 + (s.runs.empty() ? 0 : 2) + (s.phonetic.empty() ? 0 : 4);
}

void PutStringHeader(RecordWriter& w, const SstString& s, bool highByte) {
  w.U16(static_cast<std::uint16_t>(s.text.size()));
  w.U8(static_cast<std::uint8_t>((highByte ? kHighByte : 0) |
                                 (s.phonetic.empty() ? 0 : kHasPhonetic) |
                                 (s.runs.empty() ? 0 : kHasRuns)));
  if (!s.runs.empty()) w.U16(static_cast<std::uint16_t>(s.runs.size() / kRunSize));
  if (!s.phonetic.empty()) w.U32(static_cast<std::uint32_t>(s.phonetic.size()));
}

// The header and the first character never part: goes on in a new record
// when they would not fit together.
void KeepHeaderTogether(RecordWriter& w, const SstString& s) {
  bool highByte = !FitsCompressed(s.text);
  std::size_t first = s.text.empty() ? 0 : (highByte ? 2 : 1);
  if (w.Room() < StringHeaderSize(s) + first) w.Continue();
}

void WriteString(RecordWriter& w, const SstString& s) {
  bool highByte = !FitsCompressed(s.text);
  std::size_t width = highByte ? 2 : 1;
  KeepHeaderTogether(w, s);
  PutStringHeader(w, s, highByte);

  // Characters that go on in the next record follow a fresh option byte.
  std::u16string_view rest = s.text;
  while (!rest.empty()) {
    if (w.Room() < width) {
      w.Continue();
      w.U8(highByte ? kHighByte : 0);
    }
    std::size_t fit = std::min(rest.size(), w.Room() / width);
    WriteChars(w, rest.substr(0, fit), highByte);
    rest.remove_prefix(fit);
  }
  // A formatting run is never split; phonetic data may be.
  for (std::size_t i = 0; i < s.runs.size(); i += kRunSize) {
    if (w.Room() < kRunSize) w.Continue();
    w.Bytes(std::span(s.runs).subspan(i, kRunSize));
  }
  w.Bytes(s.phonetic);
}

bool IsPlain(const SstString& s) { return s.runs.empty() && s.phonetic.empty(); }

// Lookups a table answers by scanning it before it indexes its strings.
constexpr int kScannedLookups = 4;

}  // namespace

SharedStrings SharedStrings::Parse(std::vector<std::span<const std::uint8_t>> chunks) {
  ContinuedReader r(std::move(chunks));
  SharedStrings sst;
  sst.references_ = r.U32();
  std::uint32_t unique = r.U32();
  for (std::uint32_t i = 0; i < unique; ++i) {
    SstString s;
    std::size_t count = r.U16();
    std::uint8_t flags = r.U8();
    std::size_t runs = (flags & kHasRuns) ? r.U16() : 0;
    std::size_t phonetic = (flags & kHasPhonetic) ? r.U32() : 0;
    s.text = r.Chars(count, (flags & kHighByte) != 0);
    s.runs = r.Bytes(runs * kRunSize);
    s.phonetic = r.Bytes(phonetic);
    sst.strings_.push_back(std::move(s));
  }
  // Bytes past the last string would be lost when the table is rebuilt.
  if (!r.AtEnd()) throw FormatError(kDamaged);
  return sst;
}

void SharedStrings::IndexPlain(std::size_t index) {
  const SstString& s = strings_[index];
  if (IsPlain(s)) plainIndex_.emplace(s.text, static_cast<std::uint32_t>(index));
}

// The first plain string of that text, as the index, which keeps the first
// of equal ones, would tell it.
std::optional<std::uint32_t> SharedStrings::ScanPlain(const std::u16string& text) const {
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    if (strings_[i].text == text && IsPlain(strings_[i])) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

std::uint32_t SharedStrings::Add(std::u16string text) {
  if (strings_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw FormatError("工作簿中的文本过多");
  }
  strings_.push_back({std::move(text), {}, {}});
  return static_cast<std::uint32_t>(strings_.size() - 1);
}

std::uint32_t SharedStrings::Reference(std::u16string text) {
  CountReference();
  if (!indexed_ && scannedLookups_ < kScannedLookups) {
    ++scannedLookups_;
    if (const std::optional<std::uint32_t> found = ScanPlain(text)) return *found;
    return Add(std::move(text));
  }
  if (!indexed_) {
    for (std::size_t i = 0; i < strings_.size(); ++i) IndexPlain(i);
    indexed_ = true;
  }
  // One hash finds the text or makes its place: a new string is plain, and
  // becomes the first of its text.
  const auto [entry, isNew] = plainIndex_.try_emplace(text, static_cast<std::uint32_t>(strings_.size()));
  if (!isNew) return entry->second;
  try {
    Add(std::move(text));
  } catch (...) {
    plainIndex_.erase(entry);
    throw;
  }
  return entry->second;
}

std::uint32_t SharedStrings::AddNew(std::u16string text) {
  CountReference();
  const std::uint32_t index = Add(std::move(text));
  if (indexed_) IndexPlain(index);
  return index;
}

void SharedStrings::Write(RecordWriter& w) const {
  // EXTSST points at every bucketSize-th string; at most 128 buckets keep
  // it well inside one record.
  const std::size_t bucketSize = std::max<std::size_t>(8, strings_.size() / 128 + 1);
  struct Bucket {
    std::size_t position;
    std::size_t offsetInRecord;
  };
  std::vector<Bucket> buckets;
  w.Begin(rec::kSst).U32(references_).U32(static_cast<std::uint32_t>(strings_.size()));
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    if (i % bucketSize == 0) {
      KeepHeaderTogether(w, strings_[i]);
      buckets.push_back({w.Position(), w.OffsetInRecord()});
    }
    WriteString(w, strings_[i]);
  }
  w.Commit();
  w.Begin(rec::kExtSst).U16(static_cast<std::uint16_t>(bucketSize));
  for (const Bucket& b : buckets) {
    w.U32(static_cast<std::uint32_t>(b.position))
        .U16(static_cast<std::uint16_t>(b.offsetInRecord))
        .U16(0);
  }
  w.Commit();
}

}  // namespace xls
