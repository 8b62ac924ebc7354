#include "base/text.h"

#include <array>

#include "base/utf8.h"

namespace base {
namespace {

// A control character or a byte that is no UTF-8 (both below 0x100).
void AppendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[(c >> 4) & 0xF];
  out += kHex[c & 0xF];
}

}  // namespace

bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string Joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

std::string JoinedAtMost(const std::vector<std::string>& texts, std::string_view separator,
                         std::size_t shown) {
  if (texts.size() <= shown) return Joined(texts, separator);
  const std::vector<std::string> first(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(shown));
  return Joined(first, separator) + std::string(separator) + "…";
}

std::string ListedValues(const std::vector<std::string>& values) {
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < values.size() && i < kListedValues; ++i) shown.push_back(ShownText(values[i]));
  std::string list = Joined(shown, "、");
  if (values.size() > kListedValues) list += "、…（共 " + std::to_string(values.size()) + " 个）";
  return list;
}

std::string_view WithoutBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string ShownText(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Character character = DecodeUtf8(text, i);
    if (characters < kShownCharacters) {
      if (character.length == 0) {
        AppendEscaped(out, static_cast<unsigned char>(text[i]));
      } else if (IsControlCharacter(character.codePoint)) {
        AppendEscaped(out, character.codePoint);
      } else {
        out.append(text.substr(i, character.length));
      }
    }
    ++characters;
    i += character.length == 0 ? 1 : character.length;
  }
  if (characters > kShownCharacters) out += "…（共 " + std::to_string(characters) + " 个字符）";
  return out;
}

}  // namespace base
