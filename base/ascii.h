// Comparing names the way workbooks and statements do: ASCII letters match
// whatever their case, every other character only itself.
#pragma once

#include <string_view>

namespace base {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

}  // namespace base
