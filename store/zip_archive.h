// A zip archive from an untrusted file, as newer workbooks (.xlsx, .ods)
// are, read with libzip: refused at once when it is too large to unpack,
// packs an entry too tightly, names a place outside itself or is
// password-protected; its entries read as they unpack, never held whole,
// and their XML read with no DTD, so that no entity is ever expanded.
#pragma once

#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/exception.h"

struct zip;
struct zip_file;

namespace sheets {

// A workbook that cannot be read; the message says why, in plain Chinese.
class SheetError : public CException {
 public:
  using CException::CException;
};

// What an archive may hold at most.
struct ArchiveLimits {
  std::size_t entries = 10'000;
  std::uint64_t unpackedBytes = std::uint64_t{1} << 30;  // all entries together
  // An entry that unpacks to more than this may not pack tighter than
  // packingRatio to one: a tighter one is a zip bomb, not a workbook.
  std::uint64_t tightlyPackedBytes = std::uint64_t{1} << 20;
  std::uint64_t packingRatio = 200;
};

class ZipArchive {
 public:
  // The bytes must outlive the archive. Throws SheetError.
  explicit ZipArchive(std::span<const std::uint8_t> bytes, const ArchiveLimits& limits = {});
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool Has(std::string_view name) const;
  // Whether the entry's bytes, unpacked, hold the text anywhere: a cheap
  // look before its XML is read for something rare. Throws SheetError.
  bool Holds(std::string_view name, std::string_view text) const;

 private:
  zip_file* Open(std::string_view name, std::uint64_t& size) const;
  friend class XmlEntry;
  zip* archive_ = nullptr;
};

// A text of the XML as UTF-8. Nearly every text of a sheet is ASCII (cell
// references, styles, numbers), copied straight, so that a short one
// takes no allocation on its way.
std::string Utf8Of(QStringView text);

// The XML of one entry of an archive, read as it unpacks. Next() gives its
// tokens, and throws SheetError for XML that is not well formed, a DTD, or
// an entry that does not unpack whole; Reader() is there for the token's
// name, attributes and text.
class XmlEntry {
 public:
  // Throws SheetError when the archive has no such entry.
  XmlEntry(const ZipArchive& archive, std::string_view name);
  ~XmlEntry();

  QXmlStreamReader::TokenType Next();
  // The text of the element just started, up to its end.
  QString ElementText();
  // Past the end of the element just started.
  void SkipElement();
  const QXmlStreamReader& Reader() const { return reader_; }

 private:
  [[noreturn]] void Fail() const;
  void CheckFault() const;
  std::string name_;
  std::unique_ptr<QIODevice> device_;
  QXmlStreamReader reader_;
};

}  // namespace sheets
