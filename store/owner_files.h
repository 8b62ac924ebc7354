// The files other spreadsheet programs leave beside a workbook they have
// open: while one is there, that program will save its own copy over the
// file and so drop whatever we wrote meanwhile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct OtherOwner {
  std::string program;  // e.g. LibreOffice
  std::string user;     // from the owner file; empty when it tells none
};

// The program that has the workbook open, told by its owner file beside it
// (any regular file of that name counts as live); nullopt when none.
std::optional<OtherOwner> FindOtherOwner(const std::filesystem::path& workbook);

// The user names the owner files carry, read leniently: a name that cannot
// be read gives an empty text, never a failure.
std::string LibreOfficeOwnerUser(std::string_view content);
std::string ExcelOwnerUser(std::string_view content);
