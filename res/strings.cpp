#include <utility>

#include "framework/resources.h"

std::string LoadStringResource(int id) {
  static const std::pair<int, const char*> kStrings[] = {
      {101, "关于 Quorvel(&A)..."},
  };
  for (const auto& [stringId, text] : kStrings) {
    if (stringId == id) return text;
  }
  return {};
}
