/*
 * Converts text between UTF-8 and UTF-16 and moves UTF-16 in and out of record bytes, one byte per
 * character when the lowest bit of the option byte is clear and two when it is set. The short and
 * long string functions stay within one record: count, option byte, characters. ContinuedReader
 * spans several chunks and keeps its place as a chunk number and an offset, so values must be read
 * in the order they are stored. Invalid UTF-8 and chunks that end too early raise FormatError,
 * while unpaired surrogates are replaced.
 */
#include "store/xls/text.h"

#include "base/utf8.h"

namespace xls {

namespace {

const char* const kBadUtf8 = "文本不是有效的 UTF-8 编码";

// The first byte tells the length and the others carry six bits each: U+20AC becomes E2 82 AC.
// Surrogates are not checked here; Utf16ToUtf8 has replaced or joined them before.
void AppendUtf8(std::string& out, char32_t cp) {
  auto put = [&](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // One unit per byte is enough: sequences of one to three bytes give one unit, and those of four
  // bytes give two.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII, most of a sheet's names and numbers, is its own UTF-16.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out.push_back(static_cast<char16_t>(utf8[i++]));
      continue;
    }
    const base::Utf8Character character = base::DecodeUtf8(utf8, i);
    // A length of 0 marks an invalid sequence. Going on would leave i where it is and the loop
    // would not end.
    if (character.length == 0) throw FormatError(kBadUtf8);
    i += character.length;
    char32_t cp = character.codePoint;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // A surrogate pair carries the 20 bits above 0x10000: U+1F600 leaves 0xF600, which splits
      // into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Three bytes per unit is the most needed, since a surrogate pair, two units, takes four bytes.
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (high || low) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool FitsCompressed(std::u16string_view s) {
  for (char16_t c : s) {
    if (c >= 0x100) return false;
  }
  return true;
}

// `count` is in characters, not bytes. Two-byte characters are stored low byte first: 41 04 is
// U+0441.
std::u16string ReadChars(ByteReader& r, std::size_t count, bool highByte) {
  auto bytes = r.Take(count * (highByte ? 2 : 1));
  std::u16string s(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) {
    s[i] = highByte ? static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8) : bytes[i];
  }
  return s;
}

// Without highByte the upper half of a character is dropped, so callers ask FitsCompressed first.
void WriteChars(RecordWriter& w, std::u16string_view s, bool highByte) {
  for (char16_t c : s) {
    if (highByte) {
      w.U16(c);
    } else {
      w.U8(static_cast<std::uint8_t>(c));
    }
  }
}

std::u16string ReadShortXlString(ByteReader& r) {
  std::size_t count = r.U8();
  bool highByte = (r.U8() & 0x01) != 0;
  return ReadChars(r, count, highByte);
}

std::u16string ReadXlString(ByteReader& r) {
  std::size_t count = r.U16();
  bool highByte = (r.U8() & 0x01) != 0;
  return ReadChars(r, count, highByte);
}

void WriteShortXlString(RecordWriter& w, std::u16string_view s) {
  bool highByte = !FitsCompressed(s);
  w.U8(static_cast<std::uint8_t>(s.size())).U8(highByte ? 1 : 0);
  WriteChars(w, s, highByte);
}

void WriteXlString(RecordWriter& w, std::u16string_view s) {
  bool highByte = !FitsCompressed(s);
  w.U16(static_cast<std::uint16_t>(s.size())).U8(highByte ? 1 : 0);
  WriteChars(w, s, highByte);
}

// Loops rather than steps once, so that empty chunks are passed over too. A read may leave pos_ at
// a chunk's end; the next one moves on from there.
bool ContinuedReader::Available() {
  while (chunk_ < chunks_.size() && pos_ >= chunks_[chunk_].size()) {
    ++chunk_;
    pos_ = 0;
  }
  return chunk_ < chunks_.size();
}

bool ContinuedReader::AtEnd() { return !Available(); }

std::uint8_t ContinuedReader::U8() {
  if (!Available()) throw FormatError(kDamaged);
  return chunks_[chunk_][pos_++];
}

std::uint16_t ContinuedReader::U16() {
  std::uint16_t lo = U8();
  return static_cast<std::uint16_t>(lo | U8() << 8);
}

std::uint32_t ContinuedReader::U32() {
  std::uint32_t lo = U16();
  return lo | static_cast<std::uint32_t>(U16()) << 16;
}

// Raw bytes run on across chunks without the option byte that Chars expects there. The result
// grows as bytes are found, so an overlong n fails at the end of the chunks instead of being
// allocated up front.
std::vector<std::uint8_t> ContinuedReader::Bytes(std::size_t n) {
  std::vector<std::uint8_t> out;
  while (out.size() < n) {
    if (!Available()) throw FormatError(kDamaged);
    auto chunk = chunks_[chunk_];
    std::size_t take = std::min(n - out.size(), chunk.size() - pos_);
    out.insert(out.end(), chunk.begin() + pos_, chunk.begin() + pos_ + take);
    pos_ += take;
  }
  return out;
}

std::u16string ContinuedReader::Chars(std::size_t count, bool highByte) {
  std::u16string s;
  while (s.size() < count) {
    // Tested only while characters are still missing: a string that ends exactly at a chunk's end
    // must not take the next chunk's first byte for an option byte.
    if (chunk_ < chunks_.size() && pos_ >= chunks_[chunk_].size()) {
      // The characters go on in the next record, behind a new option byte.
      if (!Available()) throw FormatError(kDamaged);
      highByte = (U8() & 0x01) != 0;
    }
    if (chunk_ >= chunks_.size()) throw FormatError(kDamaged);
    auto rest = chunks_[chunk_].subspan(pos_);
    std::size_t width = highByte ? 2 : 1;
    // Whole characters only: with 10 wanted, 7 bytes left and two bytes each, 3 are read and the
    // odd byte makes the next round throw.
    std::size_t fit = std::min(count - s.size(), rest.size() / width);
    if (fit == 0) throw FormatError(kDamaged);  // half a character at a record end
    ByteReader r(rest);
    s += ReadChars(r, fit, highByte);
    pos_ += fit * width;
  }
  return s;
}

}  // namespace xls
