// What is checked before a workbook file is touched: where it really is,
// and whether it may be written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "store/file_access.h"

// The file a workbook name stands for: a symbolic link is followed to its
// target, so that the lock, the temporary file and the save all happen
// beside the target and the link stays a link. Any other name is returned
// as it is. Throws CDBException for a link that leads nowhere.
std::filesystem::path ResolveWorkbookFile(const std::filesystem::path& file);

// Why nothing can be recorded in the folder a workbook is saved in, in the
// one sentence every refusal of it uses: which folder, why, and what to do.
// nullopt when the folder may be written (any other fault is reported
// where it happens). A save replaces the file through a temporary file
// beside it, so the folder must be writable even for a workbook that is.
std::optional<std::string> FolderRefusal(const std::filesystem::path& file);

// The one decision whether a workbook may be written: not when its folder
// cannot be written, nor when the running user could not open it for
// writing in place (for root, when it has no write bit at all, as a
// read-only attribute), nor while another spreadsheet program has it open. Throws CDBException saying which.
// Asked of the name before anything is created beside it.
void RequireWritable(const std::filesystem::path& file);
// The write protection asked again of the file as opened, which is what is
// then read and replaced: the name may stand for another file by now.
void RequireWritable(const std::filesystem::path& file, const HeldFile& held);
