#include "store/xls/records.h"

#include <stdexcept>

#include "store/xls/bytes.h"

namespace xls {

void RecordCursor::Damaged() { throw FormatError(kDamaged); }

RecordWriter& RecordWriter::Begin(std::uint16_t type) {
  if (header_ != kClosed) throw std::logic_error("BIFF record begun inside another");
  header_ = out_.size();
  const std::uint8_t header[kRecordHeaderSize] = {static_cast<std::uint8_t>(type),
                                                  static_cast<std::uint8_t>(type >> 8), 0, 0};
  out_.insert(out_.end(), header, header + kRecordHeaderSize);
  return *this;
}

RecordWriter& RecordWriter::Field(const std::uint8_t* b, std::size_t n) {
  if (header_ == kClosed) throw std::logic_error("BIFF field outside a record");
  if (Room() < n) Continue();
  out_.insert(out_.end(), b, b + n);
  return *this;
}

RecordWriter& RecordWriter::Bytes(std::span<const std::uint8_t> b) {
  if (header_ == kClosed) throw std::logic_error("BIFF field outside a record");
  while (!b.empty()) {
    if (Room() == 0) Continue();
    const std::size_t n = std::min(Room(), b.size());
    out_.insert(out_.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    b = b.subspan(n);
  }
  return *this;
}

RecordWriter& RecordWriter::Zeros(std::size_t n) {
  const std::uint8_t zero[64] = {};
  while (n > 0) {
    const std::size_t k = std::min(n, sizeof zero);
    Bytes({zero, k});
    n -= k;
  }
  return *this;
}

void RecordWriter::Close() {
  const std::size_t length = out_.size() - header_ - kRecordHeaderSize;
  PutU16(out_, header_ + 2, static_cast<std::uint16_t>(length));
  header_ = kClosed;
}

void RecordWriter::Continue() {
  Close();
  Begin(rec::kContinue);
}

void RecordWriter::Commit() {
  if (header_ == kClosed) throw std::logic_error("BIFF record committed twice");
  Close();
}

}  // namespace xls
