// A sheet of a newer workbook.
#include "store/sheet_archive.h"

#include <algorithm>

#include "store/ods_reading.h"
#include "store/xls/cell.h"
#include "store/xls/compound.h"
#include "store/xlsx_reading.h"

namespace sheets {

void ReadArchiveSheet(std::span<const std::uint8_t> bytes, std::string_view sheetName, const RowSink& sink,
                      const SheetLimits& sheetLimits, const ArchiveLimits& archiveLimits) {
  const ZipArchive archive(bytes, archiveLimits);
  if (IsXlsxArchive(archive)) return ReadXlsxSheet(archive, sheetName, sink, sheetLimits);
  if (IsOdsArchive(archive)) return ReadOdsSheet(archive, sheetName, sink, sheetLimits);
  throw SheetError("这个 zip 归档既不是 .xlsx 工作簿，也不是 .ods 电子表格");
}

bool IsEncryptedPackage(std::span<const std::uint8_t> bytes) {
  try {
    const xls::CompoundEntry root = xls::ReadCompoundFile(bytes);
    return std::any_of(root.children.begin(), root.children.end(),
                       [](const xls::CompoundEntry& entry) { return !entry.storage && entry.name == "EncryptedPackage"; });
  } catch (const xls::FormatError&) {
    return false;
  }
}

}  // namespace sheets
