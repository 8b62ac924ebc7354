// A zip archive from an untrusted file.
#include "store/zip_archive.h"

#include <zip.h>

#include <QIODevice>
#include <array>
#include <optional>

namespace sheets {
namespace {

// Opens a zip archive held in memory, checks each entry's stated name, encryption and sizes before
// any is unpacked, and then reads entries as streams. The stated sizes are only claims, so
// EntryDevice holds the real stream to them while it unpacks. Holds searches such a stream for raw
// bytes, and XmlEntry puts an XML reader on top of it. A damaged stream can look like bad XML to
// that reader, so the device keeps its own failure flag, which decides the message. An XmlEntry
// uses its archive's handle, so the archive must outlive it.
constexpr char kDamaged[] = "工作簿不完整或已损坏（不是完整的 zip 归档），可能只复制了一部分";

// A name that points outside the archive: absolute, or with a ".." part.
bool LeavesTheArchive(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;  // a drive letter
  std::size_t start = 0;
  // Goes part by part, with either slash as separator: "a/../b" gives "a", then ".." and is
  // refused, while "a..b" is one harmless part. At the last part end is name.size(), so start
  // passes it and the loop ends.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

void CheckEntry(const zip_stat_t& entry, const ArchiveLimits& limits, std::uint64_t& unpacked) {
  const std::string name = entry.name == nullptr ? "" : entry.name;
  if (LeavesTheArchive(name)) {
    throw SheetError("工作簿中的“" + name + "”指向工作簿以外的位置，不是工作簿应有的内容");
  }
  if (entry.encryption_method != ZIP_EM_NONE) throw SheetError("工作簿有密码保护；请先在表格程序中去掉密码再另存");
  // Dividing the size avoids multiplying comp_size, which could overflow. With the default limits,
  // 2,000,000 bytes need at least 10,000 packed ones: 9,999 is refused. Small entries are exempt,
  // since short repetitive ones may pack tightly.
  if (entry.size > limits.tightlyPackedBytes && entry.size / limits.packingRatio > entry.comp_size) {
    throw SheetError("工作簿中的“" + name + "”压缩得异常紧密（超过 " + std::to_string(limits.packingRatio) +
                     " 比 1），像是解压炸弹，不予读取");
  }
  // The caller's running total over all entries, so many modest entries are refused as one huge
  // one is.
  unpacked += entry.size;
  if (unpacked > limits.unpackedBytes) {
    throw SheetError("工作簿解压后超过 " + std::to_string(limits.unpackedBytes >> 20) + " MiB，不予读取");
  }
}

// An entry as it unpacks, at most the size its archive states: a longer
// stream is damage, or a bomb.
class EntryDevice : public QIODevice {
 public:
  // Takes over the file, which the destructor closes.
  EntryDevice(zip_file_t* file, std::uint64_t size) : file_(file), left_(size) { open(QIODevice::ReadOnly); }
  ~EntryDevice() override { zip_fclose(file_); }
  bool isSequential() const override { return true; }
  bool atEnd() const override { return ended_ && QIODevice::atEnd(); }
  qint64 bytesAvailable() const override {
    return static_cast<qint64>(std::min<std::uint64_t>(left_, 1 << 16)) + QIODevice::bytesAvailable();
  }
  bool Failed() const { return failed_; }

 protected:
  qint64 readData(char* data, qint64 most) override {
    // Once ended, the same answer is given again without touching the zip file.
    if (ended_) return failed_ ? -1 : 0;
    if (most <= 0) return 0;
    // One byte beyond the stated size, to see whether the entry goes on.
    const auto wanted = static_cast<zip_uint64_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(most), left_ + 1));
    const zip_int64_t read = zip_fread(file_, data, wanted);
    // With 10 bytes left and a large buffer, 11 are asked for. If 11 come, the entry is longer
    // than stated and fails; if 10 come, left_ is 0 and the next call asks for 1 and should get 0,
    // the proper end.
    if (read < 0 || static_cast<std::uint64_t>(read) > left_) {
      failed_ = ended_ = true;
      return -1;
    }
    left_ -= static_cast<std::uint64_t>(read);
    if (read == 0) {
      ended_ = true;
      failed_ = left_ != 0;  // shorter than stated
      return failed_ ? -1 : 0;
    }
    return read;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  zip_file_t* file_;
  std::uint64_t left_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace

ZipArchive::ZipArchive(std::span<const std::uint8_t> bytes, const ArchiveLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // On success the archive owns the source; on failure it is still ours, hence the zip_source_free
  // below.
  if (source != nullptr) archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive_ == nullptr) {
    if (source != nullptr) zip_source_free(source);
    zip_error_fini(&error);
    throw SheetError(kDamaged);
  }
  zip_error_fini(&error);
  try {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.entries) {
      throw SheetError("工作簿中的文件多于 " + std::to_string(limits.entries) + " 个，不是样品工作簿");
    }
    std::uint64_t unpacked = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
      zip_stat_t entry;
      if (zip_stat_index(archive_, i, 0, &entry) != 0) throw SheetError(kDamaged);
      CheckEntry(entry, limits, unpacked);
    }
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the archive is closed here.
    zip_discard(archive_);
    throw;
  }
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

bool ZipArchive::Has(std::string_view name) const {
  return zip_name_locate(archive_, std::string(name).c_str(), 0) >= 0;
}

// The caller owns the file returned and hands it to an EntryDevice, together with the stated size
// that the device enforces.
zip_file* ZipArchive::Open(std::string_view name, std::uint64_t& size) const {
  const std::string named(name);
  const zip_int64_t index = zip_name_locate(archive_, named.c_str(), 0);
  zip_stat_t entry;
  if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &entry) != 0) {
    throw SheetError("工作簿中缺少“" + named + "”，不是完整的工作簿");
  }
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) throw SheetError(kDamaged);
  size = entry.size;
  return file;
}

bool ZipArchive::Holds(std::string_view name, std::string_view text) const {
  std::uint64_t size = 0;
  zip_file_t* file = Open(name, size);
  EntryDevice device(file, size);
  // Each piece keeps the end of the one before, where the text may begin.
  std::string piece;
  std::array<char, 1 << 16> buffer;
  while (true) {
    const qint64 read = device.read(buffer.data(), buffer.size());
    // read() may return the bytes it gathered before a failure, so a result that is not negative
    // is not enough and Failed() is asked too.
    if (read < 0 || device.Failed()) throw SheetError(std::string(kDamaged) + "：“" + std::string(name) + "”解压不完整");
    if (read == 0) return false;
    piece.append(buffer.data(), static_cast<std::size_t>(read));
    // Returns at the first match without unpacking the rest, so true does not tell that the entry
    // is whole.
    if (piece.find(text) != std::string::npos) return true;
    // Keeps the last text.size() bytes: looking for "abc", a piece ending in "xab" leaves "xab",
    // and a next piece starting with "c" completes it.
    piece.erase(0, piece.size() - std::min(piece.size(), text.size()));
  }
}

std::string Utf8Of(QStringView text) {
  std::string ascii(static_cast<std::size_t>(text.size()), '\0');
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    // One UTF-16 unit is one byte only below 0x80; at the first other unit the partial copy is
    // dropped and the whole text converted.
    if (unit >= 0x80) return text.toUtf8().toStdString();
    ascii[static_cast<std::size_t>(i)] = static_cast<char>(unit);
  }
  return ascii;
}

XmlEntry::XmlEntry(const ZipArchive& archive, std::string_view name) : name_(name) {
  std::uint64_t size = 0;
  zip_file_t* file = archive.Open(name, size);
  device_ = std::make_unique<EntryDevice>(file, size);
  // The reader keeps only a pointer to the device. device_ is declared before reader_, so it is
  // destroyed after it.
  reader_.setDevice(device_.get());
  reader_.setNamespaceProcessing(true);
}

XmlEntry::~XmlEntry() = default;

void XmlEntry::Fail() const {
  // Asked first, because a stream that breaks off also shows up as an XML error, and the damage is
  // the real cause. The cast holds since the constructor makes device_ an EntryDevice.
  if (static_cast<const EntryDevice&>(*device_).Failed()) throw SheetError(std::string(kDamaged) + "：“" + name_ + "”解压不完整");
  throw SheetError("工作簿中的“" + name_ + "”第 " + std::to_string(reader_.lineNumber()) +
                   " 行不是完好的 XML，工作簿可能已损坏");
}

void XmlEntry::CheckFault() const {
  if (reader_.hasError()) Fail();
}

QXmlStreamReader::TokenType XmlEntry::Next() {
  const QXmlStreamReader::TokenType token = reader_.readNext();
  // A DTD is where entities are declared; none is read, so that none is
  // ever expanded.
  if (token == QXmlStreamReader::DTD) {
    throw SheetError("工作簿中的“" + name_ + "”带有 DTD（文档类型定义），工作簿不会有，不予读取");
  }
  if (token == QXmlStreamReader::EntityReference) Fail();
  CheckFault();
  return token;
}

QString XmlEntry::ElementText() {
  // Text of nested elements is joined in: <t>a<b>c</b></t> gives "ac". Without this option a child
  // element would be an error.
  QString text = reader_.readElementText(QXmlStreamReader::IncludeChildElements);
  CheckFault();
  return text;
}

void XmlEntry::SkipElement() {
  // Nested elements are skipped too, so the reader stands on the matching end tag and the next
  // Next() gives what follows it.
  reader_.skipCurrentElement();
  CheckFault();
}

}  // namespace sheets
