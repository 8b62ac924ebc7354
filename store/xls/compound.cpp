#include "store/xls/compound.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "store/file_access.h"
#include "store/xls/cell.h"
#include "store/xls/records.h"
#include "store/xls/text.h"

namespace xls {

namespace {

const char* const kNotCompound = "文件不是 Excel 97-2003 工作簿";
const char* const kDamagedCompound = "文件已损坏：复合文档结构无法读取";
const char* const kWriteFailed = "无法生成工作簿文件";
// Deeper nesting than this is no real document, only a way to exhaust the stack.
constexpr int kMaxDepth = 32;
constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr std::size_t kWriteBuffer = 1 << 20;

// libgsf files the siblings of the root entry under no storage and leaks
// them. No valid compound file has any, and its first directory entry is
// the root storage; a file that breaks this is refused before libgsf reads it.
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;

// libgsf tells standard error what it finds wrong in a damaged file, and
// GLib what follows from that, before the store tells the user the fault
// in its own words. While the store is inside libgsf those lines are
// dropped; outside it, these domains are logged as before.
constexpr const char* kLibgsfDomains[] = {"libgsf", "libgsf:msole", "GLib-GObject", "GLib"};
thread_local int insideLibgsf = 0;

void LogOutsideLibgsf(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (insideLibgsf == 0) g_log_default_handler(domain, level, message, data);
}

// Held around every use of libgsf, constructed before its objects so that
// their release is quiet too.
class InsideLibgsf {
 public:
  InsideLibgsf() {
    static std::once_flag installed;
    std::call_once(installed, [] {
      constexpr auto kLevels =
          static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
      for (const char* domain : kLibgsfDomains) g_log_set_handler(domain, kLevels, LogOutsideLibgsf, nullptr);
    });
    ++insideLibgsf;
  }
  ~InsideLibgsf() { --insideLibgsf; }
  InsideLibgsf(const InsideLibgsf&) = delete;
  InsideLibgsf& operator=(const InsideLibgsf&) = delete;
};

unsigned U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<unsigned>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at) | U16(b, at + 2) << 16);
}

struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GsfPtr = std::unique_ptr<T, Unref>;

void ReadStream(GsfInput* input, std::size_t limit, CompoundEntry& entry) {
  gsf_off_t size = gsf_input_size(input);
  if (size < 0 || static_cast<std::size_t>(size) > limit) throw FormatError(kDamagedCompound);
  entry.data.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < entry.data.size()) {
    std::size_t n = std::min(kCopyChunk, entry.data.size() - done);
    if (!gsf_input_read(input, n, entry.data.data() + done)) throw FormatError(kDamagedCompound);
    done += n;
  }
}

// The named stream of the root storage, found through the file's own
// tables.
struct InPlace {
  std::u16string name;
  std::optional<std::span<const std::uint8_t>> bytes;
};

constexpr std::uint32_t kLastRegularSector = 0xFFFFFFF9;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint8_t kStreamEntry = 2;

// Where a root stream lies in the file when its sectors follow one another
// in order, as they do in the files libgsf writes: it is then used where it
// lies instead of being copied. Nothing for every other case, which the
// copy serves.
std::optional<std::span<const std::uint8_t>> ContiguousRootStream(
    std::span<const std::uint8_t> file, std::u16string_view name) {
  if (file.size() < kHeaderSize) return std::nullopt;
  const unsigned shift = U16(file, 0x1E);
  if (shift != 9 && shift != 12) return std::nullopt;
  const std::size_t sectorSize = std::size_t{1} << shift;
  const std::size_t sectors = file.size() / sectorSize;
  auto sectorAt = [&](std::uint32_t sector) -> std::optional<std::size_t> {
    if (sector > kLastRegularSector) return std::nullopt;
    const std::size_t at = (std::size_t{sector} + 1) << shift;
    if (at + sectorSize > file.size()) return std::nullopt;
    return at;
  };
  // The sectors of the allocation table: 109 listed in the header, the
  // rest in a chain of further list sectors.
  const std::uint32_t fatCount = U32(file, 0x2C);
  if (fatCount > sectors) return std::nullopt;
  std::vector<std::uint32_t> fat;
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fatCount, 109); ++i)
    fat.push_back(U32(file, 0x4C + 4 * i));
  std::uint32_t more = U32(file, 0x44);
  for (std::size_t hops = 0; fat.size() < fatCount && hops <= sectors; ++hops) {
    const std::optional<std::size_t> at = sectorAt(more);
    if (!at) return std::nullopt;
    for (std::size_t k = 0; k + 1 < sectorSize / 4 && fat.size() < fatCount; ++k)
      fat.push_back(U32(file, *at + 4 * k));
    more = U32(file, *at + sectorSize - 4);
  }
  if (fat.size() != fatCount) return std::nullopt;
  const std::size_t perSector = sectorSize / 4;
  auto next = [&](std::uint32_t sector) -> std::optional<std::uint32_t> {
    if (sector / perSector >= fat.size()) return std::nullopt;
    const std::optional<std::size_t> at = sectorAt(fat[sector / perSector]);
    if (!at) return std::nullopt;
    return U32(file, *at + 4 * (sector % perSector));
  };
  std::vector<std::size_t> directory;
  for (std::uint32_t sector = U32(file, 0x30); sector != kEndOfChain;) {
    const std::optional<std::size_t> at = sectorAt(sector);
    const std::optional<std::uint32_t> following = next(sector);
    if (!at || !following || directory.size() >= sectors) return std::nullopt;
    directory.push_back(*at);
    sector = *following;
  }
  const std::size_t entriesPerSector = sectorSize / kEntrySize;
  auto entryAt = [&](std::uint32_t id) -> std::optional<std::span<const std::uint8_t>> {
    if (id / entriesPerSector >= directory.size()) return std::nullopt;
    return file.subspan(directory[id / entriesPerSector] + kEntrySize * (id % entriesPerSector),
                        kEntrySize);
  };
  const std::optional<std::span<const std::uint8_t>> root = entryAt(0);
  if (!root) return std::nullopt;
  // The root's children form a tree through their left and right links.
  std::vector<std::uint32_t> pending = {U32(*root, 0x4C)};
  std::optional<std::span<const std::uint8_t>> found;
  for (std::size_t visits = 0; !pending.empty() && visits <= directory.size() * entriesPerSector;
       ++visits) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    const std::optional<std::span<const std::uint8_t>> e =
        id <= kLastRegularSector ? entryAt(id) : std::nullopt;
    if (!e) continue;
    const std::size_t nameBytes = std::min<std::size_t>(U16(*e, 0x40), 64);
    std::u16string entryName;
    for (std::size_t k = 0; k + 1 < nameBytes; k += 2) {
      const auto c = static_cast<char16_t>(U16(*e, k));
      if (c == 0) break;
      entryName.push_back(c);
    }
    if ((*e)[0x42] == kStreamEntry && EqualsIgnoringAsciiCase(entryName, name)) {
      if (found) return std::nullopt;  // two of that name: leave it to libgsf
      found = e;
    }
    pending.push_back(U32(*e, 0x44));
    pending.push_back(U32(*e, 0x48));
  }
  if (!found) return std::nullopt;
  const std::uint32_t start = U32(*found, 0x74);
  const std::uint64_t size =
      U32(*found, 0x78) | (shift == 12 ? std::uint64_t{U32(*found, 0x7C)} << 32 : 0);
  if (size < U32(file, 0x38) || size == 0) return std::nullopt;  // in the mini stream
  const std::size_t count = static_cast<std::size_t>((size + sectorSize - 1) / sectorSize);
  if (count > sectors) return std::nullopt;
  for (std::size_t k = 0; k < count; ++k) {
    const std::optional<std::uint32_t> following = next(static_cast<std::uint32_t>(start + k));
    const std::uint32_t wanted =
        k + 1 == count ? kEndOfChain : static_cast<std::uint32_t>(start + k + 1);
    if (!following || *following != wanted) return std::nullopt;
  }
  const std::optional<std::size_t> at = sectorAt(start);
  if (!at || *at + size > file.size()) return std::nullopt;
  return file.subspan(*at, static_cast<std::size_t>(size));
}

// A stream libgsf finds at that place with the bytes given, as far as a
// look at its first bytes can tell.
bool SameStream(GsfInput* input, std::span<const std::uint8_t> bytes) {
  if (gsf_input_size(input) != static_cast<gsf_off_t>(bytes.size())) return false;
  std::array<std::uint8_t, 4096> head{};
  const std::size_t n = std::min(head.size(), bytes.size());
  if (!gsf_input_read(input, n, head.data())) return false;
  return std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin());
}

void ReadStorage(GsfInfile* storage, std::size_t limit, int depth, CompoundEntry& entry,
                 const InPlace* inPlace = nullptr) {
  if (depth > kMaxDepth) throw FormatError(kDamagedCompound);
  entry.storage = true;
  gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), entry.classId.data());
  int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(storage, i);
    GsfPtr<GsfInput> child(gsf_infile_child_by_index(storage, i));
    if (!child || !name) throw FormatError(kDamagedCompound);
    CompoundEntry sub;
    sub.name = name;
    if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
      ReadStorage(GSF_INFILE(child.get()), limit, depth + 1, sub);
    } else if (inPlace && inPlace->bytes &&
               EqualsIgnoringAsciiCase(Utf8ToUtf16(name), inPlace->name) &&
               SameStream(child.get(), *inPlace->bytes)) {
      sub.inPlace = *inPlace->bytes;
    } else {
      ReadStream(child.get(), limit, sub);
    }
    entry.children.push_back(std::move(sub));
  }
}

// A GsfOutput over a file descriptor: the file is written as libgsf lays
// it out, through a buffer, so that a large workbook is never held whole.
// libgsf goes back only to fill in the header at the end.
//
// libgsf's OLE writer ignores a failed write of its sink and lays out the
// rest from the sink's offset, which a refused write leaves where it was:
// its tables then never come out right, and it can loop for good. So once
// the disk has refused a write, every write is taken as done and dropped;
// the offsets move as for a good file, the layout ends as it would, and
// the first error number is told when the file is closed.
struct FdOutput {
  GsfOutput parent;
  int fd;
  int error;  // of the first failed write, or 0
  std::vector<std::uint8_t>* buffer;
  gsf_off_t bufferAt;  // file offset of buffer's first byte
};
struct FdOutputClass {
  GsfOutputClass parent;
};

G_DEFINE_TYPE(FdOutput, xls_fd_output, GSF_OUTPUT_TYPE)

void WriteAt(FdOutput& out, std::span<const std::uint8_t> bytes, gsf_off_t at) {
  while (!bytes.empty() && out.error == 0) {
    const ssize_t written = ::pwrite(out.fd, bytes.data(), bytes.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      out.error = errno;
      break;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    at += written;
  }
}

void Flush(FdOutput& out) {
  WriteAt(out, *out.buffer, out.bufferAt);
  out.bufferAt += static_cast<gsf_off_t>(out.buffer->size());
  out.buffer->clear();
}

gboolean FdOutputWrite(GsfOutput* output, size_t count, const guint8* data) {
  FdOutput& out = *reinterpret_cast<FdOutput*>(output);
  if (out.error != 0) return TRUE;  // dropped: see above
  const gsf_off_t at = output->cur_offset;
  const bool follows = at == out.bufferAt + static_cast<gsf_off_t>(out.buffer->size());
  if (!follows || out.buffer->size() + count > kWriteBuffer) {
    Flush(out);
    out.bufferAt = at;
  }
  // The sheets' bytes as they were read come in pieces of a buffer's size:
  // they go to the file as they are, not copied through the buffer.
  if (count >= kWriteBuffer) {
    Flush(out);
    WriteAt(out, {data, count}, at);
    out.bufferAt = at + static_cast<gsf_off_t>(count);
    return TRUE;
  }
  out.buffer->insert(out.buffer->end(), data, data + count);
  return TRUE;
}
// GsfOutput itself moves the offset; writes land where it says.
gboolean FdOutputSeek(GsfOutput*, gsf_off_t, GSeekType) { return TRUE; }
gboolean FdOutputClose(GsfOutput* output) {
  FdOutput& out = *reinterpret_cast<FdOutput*>(output);
  Flush(out);
  return out.error == 0;
}

void xls_fd_output_class_init(FdOutputClass* type) {
  GsfOutputClass* output = GSF_OUTPUT_CLASS(type);
  output->Write = FdOutputWrite;
  output->Seek = FdOutputSeek;
  output->Close = FdOutputClose;
}
void xls_fd_output_init(FdOutput*) {}

// Writes a stream's bytes in chunks of the output's buffer size, so that
// they go to the file as they are; stops early once the disk has refused
// a write, as the rest would only be dropped.
void Write(GsfOutput* stream, const FdOutput& sink, std::span<const std::uint8_t> data) {
  while (!data.empty() && sink.error == 0) {
    std::size_t n = std::min(kWriteBuffer, data.size());
    if (!gsf_output_write(stream, n, data.data())) throw FormatError(kWriteFailed);
    data = data.subspan(n);
  }
}

void WriteStorage(GsfOutfile* storage, const FdOutput& sink, const CompoundEntry& entry) {
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(storage), entry.classId.data());
  for (const CompoundEntry& sub : entry.children) {
    // Each child is written and closed before the next is opened: libgsf
    // keeps only one big-block stream open for writing.
    GsfPtr<GsfOutput> child(gsf_outfile_new_child(storage, sub.name.c_str(), sub.storage));
    if (!child) throw FormatError(kWriteFailed);
    if (sub.storage) {
      WriteStorage(GSF_OUTFILE(child.get()), sink, sub);
    } else {
      Write(child.get(), sink, sub.data);
      for (std::span<const std::uint8_t> piece : sub.pieces) Write(child.get(), sink, piece);
    }
    if (!gsf_output_close(child.get())) throw FormatError(kWriteFailed);
  }
}

// Where the root directory entry lies, from the header; nothing when libgsf
// refuses such a header anyway.
std::optional<std::uint64_t> RootEntryOffset(std::span<const std::uint8_t> header) {
  if (header.size() < kHeaderSize) return std::nullopt;
  const unsigned shift = U16(header, 0x1E);
  if (shift < 7 || shift > 20) return std::nullopt;
  return (std::uint64_t{U32(header, 0x30)} + 1) << shift;
}

bool RootEntryBad(std::span<const std::uint8_t> entry) {
  constexpr std::uint8_t kRootStorage = 5;
  constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
  return entry[0x42] != kRootStorage || U32(entry, 0x44) != kNoStream ||
         U32(entry, 0x48) != kNoStream;
}

bool RootEntryMalformed(std::span<const std::uint8_t> bytes) {
  const std::optional<std::uint64_t> root = RootEntryOffset(bytes);
  if (!root || *root + kEntrySize > bytes.size()) return false;  // libgsf cannot read it
  return RootEntryBad(bytes.subspan(static_cast<std::size_t>(*root), kEntrySize));
}

// Reads exactly that many bytes at that offset of the file.
bool ReadAt(int fd, std::span<std::uint8_t> bytes, std::uint64_t at) {
  while (!bytes.empty()) {
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(got));
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool RootEntryMalformedInFile(int fd) {
  std::array<std::uint8_t, kHeaderSize> header{};
  if (!ReadAt(fd, header, 0)) return false;
  const std::optional<std::uint64_t> root = RootEntryOffset(header);
  if (!root) return false;
  std::array<std::uint8_t, kEntrySize> entry{};
  if (!ReadAt(fd, entry, *root)) return false;
  return RootEntryBad(entry);
}

// The leading records of the named stream of a compound file's root.
std::optional<std::vector<std::uint8_t>> StreamHead(GsfInput* input, std::string_view streamName,
                                                    std::uint16_t lastType) {
  GError* error = nullptr;
  GsfPtr<GsfInfile> root(gsf_infile_msole_new(input, &error));
  if (error) g_error_free(error);
  if (!root) return std::nullopt;
  GsfPtr<GsfInput> stream;
  const std::u16string wanted = Utf8ToUtf16(streamName);
  for (int i = 0; i < gsf_infile_num_children(root.get()) && !stream; ++i) {
    const char* name = gsf_infile_name_by_index(root.get(), i);
    if (name != nullptr && EqualsIgnoringAsciiCase(Utf8ToUtf16(name), wanted)) {
      stream.reset(gsf_infile_child_by_index(root.get(), i));
    }
  }
  const bool isStorage = stream && GSF_IS_INFILE(stream.get()) &&
                         gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0;
  if (!stream || isStorage) return std::nullopt;
  std::vector<std::uint8_t> head;
  while (true) {
    std::uint8_t header[kRecordHeaderSize];
    if (!gsf_input_read(stream.get(), sizeof header, header)) return std::nullopt;
    const auto [type, length] = ReadRecordHeader(header);
    if (length > kMaxRecordData) return std::nullopt;
    const std::size_t at = head.size();
    head.resize(at + sizeof header + length);
    std::copy(header, header + sizeof header, head.begin() + static_cast<std::ptrdiff_t>(at));
    if (length > 0 && !gsf_input_read(stream.get(), length, head.data() + at + sizeof header)) {
      return std::nullopt;
    }
    if (type == lastType) return head;
  }
}

}  // namespace

CompoundEntry ReadCompoundFile(std::span<const std::uint8_t> bytes,
                               std::string_view inPlaceStream) {
  const InsideLibgsf quiet;
  if (RootEntryMalformed(bytes)) throw FormatError(kDamagedCompound);
  GsfPtr<GsfInput> input(
      gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!input) throw FormatError(kNotCompound);
  GError* error = nullptr;
  GsfPtr<GsfInfile> root(gsf_infile_msole_new(input.get(), &error));
  if (error) g_error_free(error);
  if (!root) throw FormatError(kNotCompound);
  CompoundEntry entry;
  entry.name = "Root Entry";
  InPlace inPlace{Utf8ToUtf16(inPlaceStream), std::nullopt};
  if (!inPlaceStream.empty()) inPlace.bytes = ContiguousRootStream(bytes, inPlace.name);
  // No stream can be larger than the file that holds it.
  ReadStorage(root.get(), bytes.size(), 0, entry, &inPlace);
  return entry;
}

std::optional<std::vector<std::uint8_t>> ReadStreamHeadOfFile(int fd, std::string_view streamName,
                                                              std::uint16_t lastType) {
  const InsideLibgsf quiet;
  if (RootEntryMalformedInFile(fd)) return std::nullopt;
  // A stream of its own over the same open file: libgsf closes it, not fd.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return std::nullopt;
  FILE* file = ::fdopen(own, "rb");
  if (file == nullptr) {
    ::close(own);
    return std::nullopt;
  }
  std::rewind(file);
  GsfPtr<GsfInput> input(gsf_input_stdio_new_FILE("workbook", file, FALSE));
  if (!input) {
    std::fclose(file);
    return std::nullopt;
  }
  return StreamHead(input.get(), streamName, lastType);
}

int WriteCompoundFile(const CompoundEntry& root, int fd) {
  const InsideLibgsf quiet;
  std::vector<std::uint8_t> buffer;
  buffer.reserve(kWriteBuffer);
  GsfPtr<GsfOutput> sink(GSF_OUTPUT(g_object_new(xls_fd_output_get_type(), nullptr)));
  FdOutput& out = *reinterpret_cast<FdOutput*>(sink.get());
  out.fd = fd;
  out.error = 0;
  out.buffer = &buffer;
  out.bufferAt = 0;
  {
    GsfPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    if (!ole) throw FormatError(kWriteFailed);
    WriteStorage(ole.get(), out, root);
    if (!gsf_output_close(GSF_OUTPUT(ole.get()))) {
      if (out.error != 0) return out.error;
      throw FormatError(kWriteFailed);
    }
  }
  // Closing the compound file closes the sink, which flushes the buffer.
  if (!gsf_output_is_closed(sink.get()) && !gsf_output_close(sink.get()) && out.error == 0) {
    throw FormatError(kWriteFailed);
  }
  return out.error;
}

std::vector<std::uint8_t> WriteCompoundFile(const CompoundEntry& root) {
  // Through a file in memory, so that both forms are written by one code.
  const UniqueFd memory(::memfd_create("workbook", MFD_CLOEXEC));
  const int fd = memory.Get();
  if (fd < 0 || WriteCompoundFile(root, fd) != 0) throw FormatError(kWriteFailed);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size <= 0) throw FormatError(kWriteFailed);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got <= 0) throw FormatError(kWriteFailed);
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace xls
