// One sheet of an OpenDocument spreadsheet (.ods): its cells with their
// texts, numbers, booleans, dates and times, formulas' kept values, cells
// repeated along a row or down rows, and spanned cells.
#pragma once

#include <string_view>

#include "store/sheet_cells.h"
#include "store/zip_archive.h"

namespace sheets {

// Whether the archive says it is an OpenDocument spreadsheet.
bool IsOdsArchive(const ZipArchive& archive);

// Hands on the rows of the named sheet (the first one when the name is
// empty; names compare as the spreadsheet programs compare them). Throws
// SheetError, also for a sheet of that name that does not exist.
void ReadOdsSheet(const ZipArchive& archive, std::string_view sheetName, const RowSink& sink,
                  const SheetLimits& limits = {});

}  // namespace sheets
