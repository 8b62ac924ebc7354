// One sheet of an Excel 2007+ workbook (.xlsx): its cells with their
// shared and inline strings, numbers, booleans, formulas' kept values,
// and dates told by their number formats in either date system.
#pragma once

#include <string_view>

#include "store/sheet_cells.h"
#include "store/zip_archive.h"

namespace sheets {

// Whether the archive is laid out as an .xlsx workbook.
bool IsXlsxArchive(const ZipArchive& archive);

// Hands on the rows of the named sheet (the first one when the name is
// empty; names compare as the spreadsheet programs compare them). Throws
// SheetError, also for a sheet of that name that does not exist.
void ReadXlsxSheet(const ZipArchive& archive, std::string_view sheetName, const RowSink& sink,
                   const SheetLimits& limits = {});

}  // namespace sheets
