// An .xlsx table through libxlsxwriter.
#include "store/xlsx_table.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "store/file_access.h"
#include "store/xls/text.h"

namespace xlsx {
namespace {

// Builds a workbook in a temporary directory of its own and copies the finished file to a
// descriptor the caller gives. The constructor opens the book and starts its first sheet through
// NextTable, which writes the header with the same AddRow that takes the later rows. nextRow_,
// header_ and columnFormats_ start over with each sheet, while formats_ lasts as long as the book.
// Order counts: rows, then End for that sheet's widths, then perhaps another NextTable, and last
// WriteTo, which closes the book. Library error codes become WriteFailure through Check.
constexpr const char* kFileName = "book.xlsx";

std::filesystem::path PrivateDirectory() {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) throw WriteFailure("无法生成 .xlsx 工作簿：找不到临时文件夹。");
  std::string pattern = (temporary / "quorvel-xlsx-XXXXXX").string();
  // mkdtemp creates the directory for this user alone and writes the name it chose over the X's,
  // so pattern is the real path afterwards.
  if (!mkdtemp(pattern.data())) {
    throw WriteFailure(std::string("无法生成 .xlsx 工作簿：无法建立临时文件夹（") + std::strerror(errno) + "）。");
  }
  return pattern;
}

// Every byte of the file into `fd`: 0, or the error number.
int CopyFile(const std::filesystem::path& from, int fd) {
  const UniqueFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return errno;
  std::vector<char> piece(1 << 20);
  for (;;) {
    const ssize_t got = read(in.Get(), piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    // write may take only part of a piece: of 1000 bytes it may take 600, and the next turn offers
    // the 400 from offset 600.
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = write(fd, piece.data() + put, static_cast<std::size_t>(got - put));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return errno;
      put += wrote;
    }
  }
}

}  // namespace

TableBook::TableBook(std::string_view sheetName, const xls::Row& header,
                     const std::vector<std::string>& numberFormats, const xls::SheetLook& look)
    : directory_(PrivateDirectory()) {
  // A constructor that throws gets no destructor call, so the book and the directory must be
  // released here before the exception goes on.
  try {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::string temporaries = directory_.string();
    options.tmpdir = temporaries.data();
    book_ = workbook_new_opt((directory_ / kFileName).c_str(), &options);
    if (!book_) throw WriteFailure("无法生成 .xlsx 工作簿：内存不足。");
    NextTable(sheetName, header, numberFormats, look);
  } catch (...) {
    Release();
    throw;
  }
}

TableBook::~TableBook() { Release(); }

void TableBook::NextTable(std::string_view sheetName, const xls::Row& header,
                          const std::vector<std::string>& numberFormats, const xls::SheetLook& look) {
  const std::string name(sheetName);
  // The library gives null for a name it refuses, such as one already used in this book.
  sheet_ = workbook_add_worksheet(book_, name.c_str());
  if (!sheet_) throw WriteFailure("无法生成 .xlsx 工作簿：工作表名称“" + name + "”不可用。");
  if (look.frozenHeader) worksheet_freeze_panes(sheet_, 1, 1);
  if (look.printedAsTable) {
    constexpr std::uint8_t kA4 = 9;
    worksheet_set_landscape(sheet_);
    worksheet_set_paper(sheet_, kA4);
    // One page wide and as many pages tall as the rows need.
    worksheet_fit_to_pages(sheet_, 1, 0);
    Check(worksheet_repeat_rows(sheet_, 0, 0), "表头");
  }
  // formats_ is not cleared with the rest: its formats belong to the book, so a later sheet can
  // use them again.
  header_.clear();
  for (const xls::CellValue& cell : header) header_.push_back(cell.text);
  columnFormats_ = numberFormats;
  // Must come before AddRow, which puts the header in row 0 and leaves nextRow_ at 1.
  nextRow_ = 0;
  AddRow(header);
}

void TableBook::Release() {
  // Null after WriteTo, which has already given the book up, so it is never freed twice.
  if (book_) lxw_workbook_free(std::exchange(book_, nullptr));
  std::error_code ignored;
  // The overload with an error code does not throw, as the destructor and the constructor's catch
  // need.
  std::filesystem::remove_all(directory_, ignored);
}

lxw_format* TableBook::FormatOf(std::string_view code) {
  if (code.empty()) return nullptr;
  // One format per distinct code, however many cells show it; the map's transparent comparison
  // looks up a string_view without building a string.
  const auto found = formats_.find(code);
  if (found != formats_.end()) return found->second;
  lxw_format* format = workbook_add_format(book_);
  if (!format) throw WriteFailure("无法生成 .xlsx 工作簿：内存不足。");
  const std::string text(code);
  format_set_num_format(format, text.c_str());
  formats_.emplace(text, format);
  return format;
}

void TableBook::Check(int error, std::string_view what) const {
  if (error == LXW_NO_ERROR) return;
  throw WriteFailure("无法生成 .xlsx 工作簿：" + std::string(what) + "写入失败（" +
                     lxw_strerror(static_cast<lxw_error>(error)) + "）。");
}

void TableBook::AddRow(const xls::Row& row, const std::vector<std::string>& numberFormats) {
  // nextRow_ counts from 0, so the last row accepted has index 1048575; the header uses one of
  // them.
  if (nextRow_ >= kMaxRows) throw WriteFailure("无法生成 .xlsx 工作簿：超过工作表的 1048576 行。");
  const auto r = static_cast<lxw_row_t>(nextRow_);
  for (std::size_t c = 0; c < row.size(); ++c) {
    const auto col = static_cast<lxw_col_t>(c);
    const xls::CellValue& cell = row[c];
    switch (cell.kind) {
      case xls::CellKind::Empty:
        break;
      case xls::CellKind::Text:
        Check(worksheet_write_string(sheet_, r, col, cell.text.c_str(), nullptr), "文本");
        break;
      case xls::CellKind::Number: {
        // The cell's own code wins, then the column's. With own "" and column "0.0000" the number
        // shows as "0.0000"; with neither, FormatOf gives null and the number stays General.
        const std::string_view own = c < numberFormats.size() ? std::string_view(numberFormats[c]) : "";
        const std::string_view column = c < columnFormats_.size() ? std::string_view(columnFormats_[c]) : "";
        Check(worksheet_write_number(sheet_, r, col, cell.number, FormatOf(own.empty() ? column : own)), "数字");
        break;
      }
    }
  }
  ++nextRow_;
}

void TableBook::End(const std::vector<std::size_t>& widths) {
  for (std::size_t c = 0; c < header_.size(); ++c) {
    // widths may be shorter than the header: with three columns and widths {12}, the first is
    // sized with 12 and the others with nullopt.
    const std::optional<std::size_t> textWidth = c < widths.size() ? std::optional(widths[c]) : std::nullopt;
    const std::u16string format = xls::Utf8ToUtf16(c < columnFormats_.size() ? columnFormats_[c] : "");
    const auto characters = static_cast<double>(xls::ColumnCharacters(header_[c], format, textWidth));
    const auto col = static_cast<lxw_col_t>(c);
    Check(worksheet_set_column(sheet_, col, col, characters, nullptr), "列宽");
  }
}

int TableBook::WriteTo(int fd) {
  // book_ is emptied before closing, so that a failed close leaves nothing for Release to free
  // again and a second call is refused. sheet_ and the formats go with the book, so no row may
  // follow.
  lxw_workbook* book = std::exchange(book_, nullptr);
  if (!book) throw WriteFailure("无法生成 .xlsx 工作簿：工作簿已写出。");
  // Closing writes the file and frees the book, whatever it gives.
  Check(workbook_close(book), "文件");
  return CopyFile(directory_ / kFileName, fd);
}

}  // namespace xlsx
