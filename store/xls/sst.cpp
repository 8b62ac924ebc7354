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

// Writes record data in pieces of at most kMaxRecordData bytes, the first
// as `type`, the others as CONTINUE.
class ContinuedWriter {
 public:
  explicit ContinuedWriter(std::uint16_t type) : type_(type) {}

  std::size_t Room() const { return kMaxRecordData - current_.size(); }
  // Offset of the next byte from the start of its record, header included.
  std::size_t OffsetInRecord() const { return 4 + current_.size(); }
  // Stream offset of the next byte relative to the first record's header.
  std::size_t Position() const { return out_.size() + OffsetInRecord(); }

  void Break() {
    AppendRecord(out_, type_, current_);
    current_.clear();
    type_ = rec::kContinue;
  }
  void Put(std::span<const std::uint8_t> b) { current_.insert(current_.end(), b.begin(), b.end()); }
  void Put(std::uint8_t b) { current_.push_back(b); }

  std::vector<std::uint8_t> Finish() {
    Break();
    return std::move(out_);
  }

 private:
  std::uint16_t type_;
  std::vector<std::uint8_t> current_;
  std::vector<std::uint8_t> out_;
};

ByteWriter StringHeader(const SstString& s, bool highByte) {
  ByteWriter header;
  header.U16(static_cast<std::uint16_t>(s.text.size()));
  header.U8(static_cast<std::uint8_t>((highByte ? kHighByte : 0) |
                                      (s.phonetic.empty() ? 0 : kHasPhonetic) |
                                      (s.runs.empty() ? 0 : kHasRuns)));
  if (!s.runs.empty()) header.U16(static_cast<std::uint16_t>(s.runs.size() / kRunSize));
  if (!s.phonetic.empty()) header.U32(static_cast<std::uint32_t>(s.phonetic.size()));
  return header;
}

// The header and the first character never part: starts a new record when
// they would not fit together.
void KeepHeaderTogether(ContinuedWriter& w, const SstString& s) {
  bool highByte = !FitsCompressed(s.text);
  std::size_t first = s.text.empty() ? 0 : (highByte ? 2 : 1);
  if (w.Room() < StringHeader(s, highByte).Size() + first) w.Break();
}

void WriteString(ContinuedWriter& w, const SstString& s) {
  bool highByte = !FitsCompressed(s.text);
  std::size_t width = highByte ? 2 : 1;
  KeepHeaderTogether(w, s);
  w.Put(StringHeader(s, highByte).Out());

  std::u16string_view rest = s.text;
  while (!rest.empty()) {
    if (w.Room() < width) {
      w.Break();
      w.Put(highByte ? kHighByte : 0);
    }
    std::size_t fit = std::min(rest.size(), w.Room() / width);
    ByteWriter chars;
    WriteChars(chars, rest.substr(0, fit), highByte);
    w.Put(chars.Out());
    rest.remove_prefix(fit);
  }
  // A formatting run is never split; phonetic data may be.
  for (std::size_t i = 0; i < s.runs.size(); i += kRunSize) {
    if (w.Room() < kRunSize) w.Break();
    w.Put(std::span(s.runs).subspan(i, kRunSize));
  }
  std::span<const std::uint8_t> phonetic = s.phonetic;
  while (!phonetic.empty()) {
    if (w.Room() == 0) w.Break();
    std::size_t fit = std::min(phonetic.size(), w.Room());
    w.Put(phonetic.first(fit));
    phonetic = phonetic.subspan(fit);
  }
}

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
    sst.IndexPlain(i);
  }
  // Bytes past the last string would be lost when the table is rebuilt.
  if (!r.AtEnd()) throw FormatError(kDamaged);
  return sst;
}

void SharedStrings::IndexPlain(std::size_t index) {
  const SstString& s = strings_[index];
  if (s.runs.empty() && s.phonetic.empty()) {
    plainIndex_.emplace(s.text, static_cast<std::uint32_t>(index));
  }
}

std::uint32_t SharedStrings::Reference(const std::u16string& text) {
  if (references_ < std::numeric_limits<std::uint32_t>::max()) ++references_;
  auto found = plainIndex_.find(text);
  if (found != plainIndex_.end()) return found->second;
  if (strings_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw FormatError("工作簿中的文本过多");
  }
  strings_.push_back({text, {}, {}});
  IndexPlain(strings_.size() - 1);
  return static_cast<std::uint32_t>(strings_.size() - 1);
}

std::vector<std::uint8_t> SharedStrings::Build(std::size_t streamPosition) const {
  // EXTSST points at every bucketSize-th string; at most 128 buckets keep
  // it well inside one record.
  const std::size_t bucketSize = std::max<std::size_t>(8, strings_.size() / 128 + 1);
  ByteWriter extSst;
  extSst.U16(static_cast<std::uint16_t>(bucketSize));

  ContinuedWriter w(rec::kSst);
  ByteWriter head;
  head.U32(references_).U32(static_cast<std::uint32_t>(strings_.size()));
  w.Put(head.Out());
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    if (i % bucketSize == 0) {
      KeepHeaderTogether(w, strings_[i]);
      extSst.U32(static_cast<std::uint32_t>(streamPosition + w.Position()));
      extSst.U16(static_cast<std::uint16_t>(w.OffsetInRecord())).U16(0);
    }
    WriteString(w, strings_[i]);
  }
  std::vector<std::uint8_t> out = w.Finish();
  AppendRecord(out, rec::kExtSst, extSst.Out());
  return out;
}

}  // namespace xls
