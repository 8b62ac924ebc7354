// Prints every sheet of an .xls file as freexl reads it, one line per row,
// cells separated by tabs: "T:" text, "N:" number, nothing for no cell.
// Exits non-zero with freexl's error code when freexl refuses the file.
#include <freexl.h>

#include <cstdio>

namespace {

int Fail(const char* what, int code, const void* handle) {
  std::fprintf(stderr, "freexl: %s failed: %d\n", what, code);
  if (handle) freexl_close(handle);
  return 1;
}

void PrintCell(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      std::printf("N:%d", cell.value.int_value);
      break;
    case FREEXL_CELL_DOUBLE:
      std::printf("N:%.17g", cell.value.double_value);
      break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      std::printf("T:%s", cell.value.text_value);
      break;
    case FREEXL_CELL_NULL:
      break;
    default:
      std::printf("?:%d", cell.type);
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.xls\n", argv[0]);
    return 2;
  }
  const void* handle = nullptr;
  int rc = freexl_open(argv[1], &handle);
  if (rc != FREEXL_OK) return Fail("open", rc, handle);
  unsigned int sheets = 0;
  rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
  if (rc != FREEXL_OK) return Fail("sheet count", rc, handle);
  for (unsigned short s = 0; s < sheets; ++s) {
    const char* name = nullptr;
    if ((rc = freexl_get_worksheet_name(handle, s, &name)) != FREEXL_OK)
      return Fail("name", rc, handle);
    if ((rc = freexl_select_active_worksheet(handle, s)) != FREEXL_OK)
      return Fail("select", rc, handle);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if ((rc = freexl_worksheet_dimensions(handle, &rows, &cols)) != FREEXL_OK) {
      return Fail("dimensions", rc, handle);
    }
    std::printf("sheet %s %u %u\n", name, rows, static_cast<unsigned>(cols));
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue cell;
        if ((rc = freexl_get_cell_value(handle, r, c, &cell)) != FREEXL_OK)
          return Fail("cell", rc, handle);
        if (c > 0) std::printf("\t");
        PrintCell(cell);
      }
      std::printf("\n");
    }
  }
  freexl_close(handle);
  return 0;
}
