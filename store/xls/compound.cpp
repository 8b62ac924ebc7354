#include "store/xls/compound.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>

#include <array>
#include <fstream>
#include <memory>
#include <optional>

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

void ReadStorage(GsfInfile* storage, std::size_t limit, int depth, CompoundEntry& entry) {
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
    } else {
      ReadStream(child.get(), limit, sub);
    }
    entry.children.push_back(std::move(sub));
  }
}

void Write(GsfOutput* out, std::span<const std::uint8_t> data) {
  // libgsf takes at most a gsize at a time; write in chunks to be plain.
  while (!data.empty()) {
    std::size_t n = std::min(kCopyChunk, data.size());
    if (!gsf_output_write(out, n, data.data())) throw FormatError(kWriteFailed);
    data = data.subspan(n);
  }
}

// A GsfOutput that writes straight into a vector, so that the finished file
// need not be copied out of libgsf's memory output once more.
struct VectorOutput {
  GsfOutput parent;
  std::vector<std::uint8_t>* bytes;
};
struct VectorOutputClass {
  GsfOutputClass parent;
};

G_DEFINE_TYPE(VectorOutput, xls_vector_output, GSF_OUTPUT_TYPE)

gboolean VectorOutputWrite(GsfOutput* output, size_t count, const guint8* data) {
  std::vector<std::uint8_t>& bytes = *reinterpret_cast<VectorOutput*>(output)->bytes;
  const auto at = static_cast<std::size_t>(output->cur_offset);
  if (bytes.size() < at + count) bytes.resize(at + count);
  std::copy(data, data + count, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return TRUE;
}
// GsfOutput itself moves the offset; a vector can be written anywhere.
gboolean VectorOutputSeek(GsfOutput*, gsf_off_t, GSeekType) { return TRUE; }
gboolean VectorOutputClose(GsfOutput*) { return TRUE; }

void xls_vector_output_class_init(VectorOutputClass* type) {
  GsfOutputClass* output = GSF_OUTPUT_CLASS(type);
  output->Write = VectorOutputWrite;
  output->Seek = VectorOutputSeek;
  output->Close = VectorOutputClose;
}
void xls_vector_output_init(VectorOutput*) {}

void WriteStorage(GsfOutfile* storage, const CompoundEntry& entry) {
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(storage), entry.classId.data());
  for (const CompoundEntry& sub : entry.children) {
    // Each child is written and closed before the next is opened: libgsf
    // keeps only one big-block stream open for writing.
    GsfPtr<GsfOutput> child(gsf_outfile_new_child(storage, sub.name.c_str(), sub.storage));
    if (!child) throw FormatError(kWriteFailed);
    if (sub.storage) {
      WriteStorage(GSF_OUTFILE(child.get()), sub);
    } else {
      Write(child.get(), sub.data);
      for (std::span<const std::uint8_t> piece : sub.pieces) Write(child.get(), piece);
    }
    if (!gsf_output_close(child.get())) throw FormatError(kWriteFailed);
  }
}

// libgsf files the siblings of the root entry under no storage and leaks
// them. No valid compound file has any, and its first directory entry is
// the root storage; a file that breaks this is refused before libgsf reads it.
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;

unsigned U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<unsigned>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at) | U16(b, at + 2) << 16);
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
  return entry[0x42] != kRootStorage || U32(entry, 0x44) != kNoStream || U32(entry, 0x48) != kNoStream;
}

bool RootEntryMalformed(std::span<const std::uint8_t> bytes) {
  const std::optional<std::uint64_t> root = RootEntryOffset(bytes);
  if (!root || *root + kEntrySize > bytes.size()) return false;  // libgsf cannot read it
  return RootEntryBad(bytes.subspan(static_cast<std::size_t>(*root), kEntrySize));
}

bool RootEntryMalformedInFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<std::uint8_t, kHeaderSize> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
  const std::optional<std::uint64_t> root = RootEntryOffset(header);
  if (!root) return false;
  std::array<std::uint8_t, kEntrySize> entry{};
  in.seekg(static_cast<std::streamoff>(*root));
  if (!in.read(reinterpret_cast<char*>(entry.data()), entry.size())) return false;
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
  const bool isStorage =
      stream && GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0;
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

CompoundEntry ReadCompoundFile(std::span<const std::uint8_t> bytes) {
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
  // No stream can be larger than the file that holds it.
  ReadStorage(root.get(), bytes.size(), 0, entry);
  return entry;
}

std::optional<std::vector<std::uint8_t>> ReadStreamHeadOfFile(const std::string& path,
                                                              std::string_view streamName,
                                                              std::uint16_t lastType) {
  if (RootEntryMalformedInFile(path)) return std::nullopt;
  GError* error = nullptr;
  GsfPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error));
  if (error) g_error_free(error);
  if (!input) return std::nullopt;
  return StreamHead(input.get(), streamName, lastType);
}

std::vector<std::uint8_t> WriteCompoundFile(const CompoundEntry& root, std::size_t expectedSize) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(expectedSize);
  GsfPtr<GsfOutput> sink(GSF_OUTPUT(g_object_new(xls_vector_output_get_type(), nullptr)));
  reinterpret_cast<VectorOutput*>(sink.get())->bytes = &bytes;
  {
    GsfPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    if (!ole) throw FormatError(kWriteFailed);
    WriteStorage(ole.get(), root);
    if (!gsf_output_close(GSF_OUTPUT(ole.get()))) throw FormatError(kWriteFailed);
  }
  if (bytes.empty()) throw FormatError(kWriteFailed);
  return bytes;
}

}  // namespace xls
