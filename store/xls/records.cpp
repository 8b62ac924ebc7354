#include "store/xls/records.h"

#include <stdexcept>

#include "store/xls/bytes.h"

namespace xls {

void RecordCursor::Damaged() { throw FormatError(kDamaged); }

void AppendRecord(std::vector<std::uint8_t>& out, std::uint16_t type,
                  std::span<const std::uint8_t> data) {
  // Every caller splits or bounds its data; a longer record is a bug here.
  if (data.size() > kMaxRecordData) throw std::logic_error("BIFF record too long");
  const std::uint8_t header[4] = {
      static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
      static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)};
  out.insert(out.end(), header, header + 4);
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace xls
