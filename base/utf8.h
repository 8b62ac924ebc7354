// The one UTF-8 decoder: every reader of UTF-8 text (field texts, statements,
// workbook strings) accepts and refuses the same bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

struct Utf8Character {
  char32_t codePoint;
  std::size_t length;  // bytes; 0 when no well-formed sequence starts there
};

// The character whose sequence starts at text[i] (i < text.size()). A stray
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF
// and a sequence cut short by the end of the text give length 0.
Utf8Character DecodeUtf8(std::string_view text, std::size_t i);

}  // namespace base
