// Text in BIFF8: UTF-16 characters, stored one byte each when every
// character is below 0x100 ("compressed") and two bytes each otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "store/xls/bytes.h"
#include "store/xls/records.h"

namespace xls {

// Throws FormatError for text that is not valid UTF-8.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

bool FitsCompressed(std::u16string_view s);
std::u16string ReadChars(ByteReader& r, std::size_t count, bool highByte);
void WriteChars(RecordWriter& w, std::u16string_view s, bool highByte);

// The string forms that are never continued: 1-byte count (sheet names),
// 2-byte count (LABEL cells).
std::u16string ReadShortXlString(ByteReader& r);
std::u16string ReadXlString(ByteReader& r);
void WriteShortXlString(RecordWriter& w, std::u16string_view s);
void WriteXlString(RecordWriter& w, std::u16string_view s);

// The data of a record and of the CONTINUE records after it, read as one:
// a string's characters that run into the next record resume there after a
// fresh option byte saying whether they are compressed.
class ContinuedReader {
 public:
  explicit ContinuedReader(std::vector<std::span<const std::uint8_t>> chunks)
      : chunks_(std::move(chunks)) {}

  bool AtEnd();
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::vector<std::uint8_t> Bytes(std::size_t n);
  std::u16string Chars(std::size_t count, bool highByte);

 private:
  // Moves to the next chunk when the current one is used up; false at the end.
  bool Available();

  std::vector<std::span<const std::uint8_t>> chunks_;
  std::size_t chunk_ = 0;
  std::size_t pos_ = 0;
};

// Sheet and stream names compare as every other name of the store does.
using base::EqualsIgnoringAsciiCase;

}  // namespace xls
