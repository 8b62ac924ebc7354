// Texts are UTF-8 in the program; lengths are counted in the form the texts
// take in the Chinese code page 936 (ASCII one byte, every other character
// two bytes), as the fields measure them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Bytes the text takes in the Chinese code page.
std::size_t Cp936Length(std::string_view utf8);

// The longest prefix whose code-page form fits in maxBytes, never splitting
// a character. Invalid UTF-8 bytes count as one two-byte character each.
std::string CutToBytes(std::string_view utf8, std::size_t maxBytes);

}  // namespace base
