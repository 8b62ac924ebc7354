#include "store/xls/records.h"

#include <stdexcept>

#include "store/xls/bytes.h"

namespace xls {

void RecordCursor::Damaged() { throw FormatError(kDamaged); }

void RecordWriter::Misused(const char* what) { throw std::logic_error(what); }

RecordWriter& RecordWriter::Begin(std::uint16_t type) {
  if (header_ != kClosed) Misused("BIFF record begun inside another");
  header_ = out_.size();
  const std::uint8_t header[kRecordHeaderSize] = {static_cast<std::uint8_t>(type),
                                                  static_cast<std::uint8_t>(type >> 8), 0, 0};
  out_.insert(out_.end(), header, header + kRecordHeaderSize);
  return *this;
}

RecordWriter& RecordWriter::Bytes(std::span<const std::uint8_t> b) {
  if (header_ == kClosed) Misused("BIFF field outside a record");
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

void RecordWriter::Continue() {
  Close();
  Begin(rec::kContinue);
}

}  // namespace xls
