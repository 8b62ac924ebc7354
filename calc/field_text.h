// Field texts: how many bytes the calculators read from a field, the numeric
// check of a field being left, and the complement rule. Parsing, formatting
// and the byte cut are base/number_text.h and base/code_page.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

// A field is normally read as at most 14 bytes (a 15-byte buffer).
inline constexpr std::size_t kFieldBytes = 14;
// The permeability run reads its fields as up to 255 bytes.
inline constexpr std::size_t kLongFieldBytes = 255;

// The numeric check of a field being left: every byte a digit or ".".
// An empty text passes.
bool PassesNumericCheck(std::string_view text);

// Text for a complement field: 100 minus the integer value of the source
// text, computed without overflow (100 - INT_MIN is 2147483748).
std::string ComplementText(std::string_view sourceText);

}  // namespace calc
