// Texts joined into one, and values from a user's file made fit for a
// message line: a terminal shows them as they are, never as commands, and a
// huge value cannot flood the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The texts one after another, the separator between them.
std::string Joined(const std::vector<std::string>& texts, std::string_view separator);

// At most `shown` of the texts joined; when there are more, an ellipsis
// stands for the rest ("a、b、c、…"): the caller tells how many there are.
std::string JoinedAtMost(const std::vector<std::string>& texts, std::string_view separator,
                         std::size_t shown);

// C0 controls, DEL and the C1 controls: a terminal may act on any of them.
bool IsControlCharacter(char32_t c);

// The text without the spaces and tabs around it.
std::string_view WithoutBlanks(std::string_view text);

// Values from a user's file as a message lists them: each shown as
// ShownText shows it, at most kListedValues of them, the rest counted:
// "a、b、…（共 1000000 个）".
inline constexpr std::size_t kListedValues = 20;
std::string ListedValues(const std::vector<std::string>& values);

// Characters of a value a message shows before it cuts the rest off.
inline constexpr std::size_t kShownCharacters = 60;

// A value as a message shows it: control characters and bytes that are no
// UTF-8 written as escapes ("\n", "\t", "\x1B"), and a value longer than
// kShownCharacters characters cut to its start and its length
// ("abc…（共 10485760 个字符）").
std::string ShownText(std::string_view text);

}  // namespace base
