#include "store/xls/records.h"

#include <stdexcept>

#include "store/xls/bytes.h"

namespace xls {

RecordView RecordCursor::Next() {
  if (AtEnd()) throw FormatError(kDamaged);
  ByteReader header(bytes_.subspan(pos_));
  RecordView r;
  r.type = header.U16();
  std::uint16_t length = header.U16();
  r.offset = pos_;
  r.data = header.Take(length);
  pos_ = r.End();
  return r;
}

void AppendRecord(std::vector<std::uint8_t>& out, std::uint16_t type,
                  std::span<const std::uint8_t> data) {
  // Every caller splits or bounds its data; a longer record is a bug here.
  if (data.size() > kMaxRecordData) throw std::logic_error("BIFF record too long");
  ByteWriter w;
  w.U16(type).U16(static_cast<std::uint16_t>(data.size()));
  out.insert(out.end(), w.Out().begin(), w.Out().end());
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace xls
