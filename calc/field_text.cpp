// Field texts: the numeric check and the complement.
#include "calc/field_text.h"

#include <cstdint>

#include "base/number_text.h"

namespace calc {

bool PassesNumericCheck(std::string_view text) {
  for (const char ch : text) {
    if (!((ch >= '0' && ch <= '9') || ch == '.')) return false;
  }
  return true;
}

std::string ComplementText(std::string_view sourceText) {
  const std::int64_t complement =
      std::int64_t{100} - static_cast<std::int64_t>(base::ParseInteger(sourceText));
  return base::FormatInteger(static_cast<long long>(complement));
}

}  // namespace calc
