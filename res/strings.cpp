#include <utility>

#include "res/resources.h"
#include "res/resource_ids.h"

std::string LoadStringResource(int id) {
  static const std::pair<int, const char*> kStrings[] = {
      {IDS_ABOUTBOX, "关于 Quorvel(&A)..."},
  };
  for (const auto& [stringId, text] : kStrings) {
    if (stringId == id) return text;
  }
  return {};
}
