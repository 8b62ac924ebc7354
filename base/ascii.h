// Comparing names the way workbooks and statements do: ASCII letters match
// whatever their case, every other character only itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// The one form of all names that match `name`: for keys kept as text.
std::string FoldAsciiCase(std::string_view name);
// The same value for all names that match: for looking names up.
std::size_t HashIgnoringAsciiCase(std::string_view name);

// For hashed containers of names that match whatever their ASCII case; they
// are transparent, so that a view looks a stored string up without a copy.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return HashIgnoringAsciiCase(name); }
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return EqualsIgnoringAsciiCase(a, b);
  }
};

}  // namespace base
