// What the fuzz target and the regression test do with one input file:
// the codec either refuses it with a FormatError, or reads every sheet,
// appends a row, saves, and reads the saved file back with every sheet as
// it was and the new row below the last. Anything else - another
// exception, a saved file that does not read back, a sheet that changed -
// throws RoundTripFault.
//
// An input that is no compound file is taken as the Workbook stream itself
// and put into one first: most changes to a whole file only break the
// container, and this way the records are reached directly.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "store/xls/bytes.h"
#include "store/xls/compound.h"
#include "store/xls/records.h"
#include "store/xls/sheet_layout.h"
#include "store/xls/sheet_records.h"
#include "store/xls/sst.h"
#include "store/xls/worksheet.h"
#include "store/xls_workbook.h"

namespace fuzz_check {

class RoundTripFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void Require(bool holds, const std::string& what) {
  if (!holds) throw RoundTripFault(what);
}

// Text, numbers with and without the RK form, and a gap.
inline const xls::Row& AppendedRow() {
  static const xls::Row row = {xls::CellValue::Text("第1次计算"), xls::CellValue::Number(1.5),
                               xls::CellValue{}, xls::CellValue::Number(0.1)};
  return row;
}

inline std::vector<std::uint8_t> AsWorkbookFile(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 8> kCompoundMagic = {0xD0, 0xCF, 0x11, 0xE0,
                                                          0xA1, 0xB1, 0x1A, 0xE1};
  if (bytes.size() >= kCompoundMagic.size() &&
      std::equal(kCompoundMagic.begin(), kCompoundMagic.end(), bytes.begin())) {
    return {bytes.begin(), bytes.end()};
  }
  xls::CompoundEntry root;
  root.name = "Root Entry";
  root.storage = true;
  xls::CompoundEntry stream;
  stream.name = "Workbook";
  stream.data.assign(bytes.begin(), bytes.end());
  root.children.push_back(std::move(stream));
  return xls::WriteCompoundFile(root);
}

// The sheet list as read from a file holding the bytes (one in memory).
inline std::optional<std::vector<std::string>> SheetNamesOfFileHolding(std::span<const std::uint8_t> bytes) {
  const int fd = ::memfd_create("workbook", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write the memory file");
    }
    written += static_cast<std::size_t>(n);
  }
  std::optional<std::vector<std::string>> names = xls::Workbook::SheetNamesOfFile(fd);
  ::close(fd);
  return names;
}

// The sheet joined after an append.
inline std::vector<std::uint8_t> Joined(const xls::AppendedSheet& sheet) {
  std::vector<std::uint8_t> out;
  for (std::span<const std::uint8_t> part : sheet.parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Where a sheet's INDEX and DBCELL records let its walk leave row blocks
// unread, the append must come out byte for byte as after a walk over every
// record - whenever that walk takes the sheet.
inline void RequireScanAgreesWithWholeWalk(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> stream;
  std::vector<std::size_t> positions;
  try {
    for (const xls::CompoundEntry& e : xls::ReadCompoundFile(file).children) {
      if (e.name == "Workbook") stream = e.data;
    }
    xls::RecordCursor globals(stream);
    for (xls::RecordView r = globals.Next(); r.type != xls::rec::kEof; r = globals.Next()) {
      if (r.type == xls::rec::kBoundSheet && r.data.size() >= 4) positions.push_back(xls::GetU32(r.data, 0));
    }
  } catch (const xls::FormatError&) {
    return;
  }
  std::sort(positions.begin(), positions.end());
  xls::XfTable xfs;
  xfs.isCellXf.assign(4096, true);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (positions[i] >= stream.size()) continue;
    const std::size_t end = i + 1 < positions.size() ? positions[i + 1] : stream.size();
    if (end <= positions[i]) continue;
    std::span<const std::uint8_t> sheet(stream.data() + positions[i], end - positions[i]);
    std::optional<std::vector<std::uint8_t>> whole;
    try {
      if (i + 1 == positions.size()) {  // the last sheet ends at its EOF
        xls::TopLevelRecords records(sheet);
        xls::RecordView r;
        while (records.Next(r)) {
        }
        sheet = sheet.first(records.Eof().End());
      }
      xls::SharedStrings sst;
      whole = Joined(xls::AppendToSheet(sheet, xls::ScanWholeSheet(sheet), {AppendedRow()}, xfs, sst, "x"));
    } catch (const xls::FormatError&) {
      continue;  // refused whole: unread blocks may yet be carried over as they lie
    }
    xls::SharedStrings sst;
    const std::vector<std::uint8_t> scanned =
        Joined(xls::AppendToSheet(sheet, xls::ScanSheet(sheet, positions[i]), {AppendedRow()}, xfs, sst, "x"));
    Require(scanned == *whole, "the append through INDEX differs from the whole walk's");
  }
}

inline void RoundTrip(std::span<const std::uint8_t> input) {
  const std::vector<std::uint8_t> bytes = AsWorkbookFile(input);
  RequireScanAgreesWithWholeWalk(bytes);
  // The cheap sheet list, read from the globals alone, may not tell; when
  // it does and the whole reading succeeds, the two must agree.
  const std::optional<std::vector<std::string>> listed = SheetNamesOfFileHolding(bytes);
  xls::Workbook book;
  try {
    book = xls::Workbook::Parse(bytes);
  } catch (const xls::FormatError&) {
    return;
  }
  const std::vector<std::string> names = book.SheetNames();
  Require(!listed || *listed == names, "the sheet list from the globals differs from the whole reading");
  std::vector<std::optional<std::vector<xls::Row>>> before;
  for (const std::string& name : names) {
    try {
      before.push_back(book.ReadSheet(name));
    } catch (const xls::FormatError&) {
      before.emplace_back();
      continue;
    }
    const std::size_t used = book.UsedRowCount(name);
    Require(used == before.back()->size(), "UsedRowCount differs from ReadSheet for " + name);
    if (used > 0) {
      Require(book.ReadRows(name, used - 1, 1) == std::vector<xls::Row>{before.back()->back()},
              "ReadRows differs from ReadSheet for " + name);
    }
    // The walk an append uses may refuse the sheet; when it reads it, it
    // reads what ReadSheet reads.
    try {
      const xls::Workbook::TableEdges edges = book.Edges(name);
      Require(edges.usedRows == used, "Edges differs from UsedRowCount for " + name);
      if (used > 0) {
        Require(edges.first == before.back()->front() && edges.last == before.back()->back(),
                "the rows Edges gives differ from ReadSheet for " + name);
      }
    } catch (const xls::FormatError&) {
    }
  }

  std::optional<std::size_t> appendedTo;
  for (std::size_t i = 0; i < names.size() && !appendedTo; ++i) {
    if (!before[i]) continue;
    try {
      book.AppendRows(names[i], {AppendedRow()});
      appendedTo = i;
    } catch (const xls::FormatError&) {
      break;  // the sheet cannot take rows; the workbook must be as it was
    }
  }
  std::vector<std::uint8_t> saved;
  try {
    saved = book.Serialize();
  } catch (const xls::FormatError&) {
    return;
  }

  xls::Workbook again;
  try {
    again = xls::Workbook::Parse(saved);
  } catch (const xls::FormatError& e) {
    throw RoundTripFault(std::string("the saved workbook does not read back: ") + e.what());
  }
  Require(again.SheetNames() == names, "the sheet names changed");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!before[i]) continue;
    std::vector<xls::Row> expected = *before[i];
    if (appendedTo == i) expected.push_back(AppendedRow());
    Require(again.ReadSheet(names[i]) == expected, "sheet " + names[i] + " changed");
  }
}

}  // namespace fuzz_check
