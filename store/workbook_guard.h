// What is checked before a workbook file is touched: where it really is,
// and whether it may be written.
#pragma once

#include <filesystem>

#include "store/file_access.h"

// The file a workbook name stands for: a symbolic link is followed to its
// target, so that the lock, the temporary file and the save all happen
// beside the target and the link stays a link. Any other name is returned
// as it is. Throws CDBException for a link that leads nowhere.
std::filesystem::path ResolveWorkbookFile(const std::filesystem::path& file);

// The one decision whether a workbook may be written: not when the
// running user could not open it for writing in place (for root, when it
// has no write bit at all, as a read-only attribute), nor while another
// spreadsheet program has it open. Throws CDBException saying which.
// Asked of the name before anything is created beside it.
void RequireWritable(const std::filesystem::path& file);
// The same decision of the file as opened, which is what is then read and
// replaced: the name may stand for another file by now.
void RequireWritable(const std::filesystem::path& file, const HeldFile& held);
