// A sheet of a newer workbook, .xlsx or .ods, told apart by what its zip
// archive holds; and the password-protected workbook, which newer
// programs save as an OLE2 compound file around an encrypted package.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/sheet_cells.h"
#include "store/zip_archive.h"

namespace sheets {

// Hands on the rows of the named sheet of the .xlsx or .ods workbook held
// in the bytes (the first sheet when the name is empty). Throws SheetError.
void ReadArchiveSheet(std::span<const std::uint8_t> bytes, std::string_view sheetName, const RowSink& sink,
                      const SheetLimits& sheetLimits = {}, const ArchiveLimits& archiveLimits = {});

// Whether the OLE2 compound file in the bytes is a password-protected
// workbook (it holds an EncryptedPackage stream, not a Workbook stream).
bool IsEncryptedPackage(std::span<const std::uint8_t> bytes);

}  // namespace sheets
