// Comparing names the way workbooks and statements do: ASCII letters match
// whatever their case, every other character only itself.
#pragma once

#include <string>
#include <string_view>

namespace base {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// The one form of all names that match `name`: for looking names up.
std::string FoldAsciiCase(std::string_view name);
// An order in which matching names are neighbours: for sorted lists of names.
bool LessIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace base
