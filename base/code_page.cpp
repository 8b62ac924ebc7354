#include "base/code_page.h"

#include "base/utf8.h"

namespace base {
namespace {

// Walks the text character by character: calls visit(utf8Bytes, cp936Bytes)
// for each; visit returns false to stop.
template <typename Visit>
void ForEachCharacter(std::string_view s, Visit visit) {
  std::size_t i = 0;
  while (i < s.size()) {
    // ASCII, nearly every character of a number, without the decoder's call.
    const std::size_t n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : DecodeUtf8(s, i).length;
    const std::size_t utf8Bytes = (n == 0) ? 1 : n;      // invalid: the byte alone
    const std::size_t codePageBytes = (n == 1) ? 1 : 2;  // ASCII 1, all else 2
    if (!visit(utf8Bytes, codePageBytes)) return;
    i += utf8Bytes;
  }
}

}  // namespace

std::size_t Cp936Length(std::string_view utf8) {
  std::size_t total = 0;
  ForEachCharacter(utf8, [&](std::size_t, std::size_t codePageBytes) {
    total += codePageBytes;
    return true;
  });
  return total;
}

std::string CutToBytes(std::string_view utf8, std::size_t maxBytes) {
  std::size_t kept = 0;   // UTF-8 bytes kept
  std::size_t width = 0;  // code-page bytes kept
  ForEachCharacter(utf8, [&](std::size_t utf8Bytes, std::size_t codePageBytes) {
    if (codePageBytes > maxBytes - width) return false;
    width += codePageBytes;
    kept += utf8Bytes;
    return true;
  });
  return std::string(utf8.substr(0, kept));
}

}  // namespace base
