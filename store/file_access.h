// Whole-file reading and the atomic replacement of a workbook file. The
// failures are CDBException with a plain Chinese text naming the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/uncleared_bytes.h"

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  bool Valid() const { return m_fd >= 0; }
  // Closes now, telling the error number of a failed close (0 when fine).
  int Close();

 private:
  int m_fd = -1;
};

// The bytes of a regular file; nullopt when there is no file of that name.
std::optional<std::vector<std::uint8_t>> ReadFileIfExists(const std::filesystem::path& file);

// As above for any file the program reads: `described` names it in the
// failure texts (样品文件“s.csv”), and a file larger than maxBytes is
// refused before a byte of it is read.
std::optional<std::vector<std::uint8_t>> ReadFileIfExists(const std::filesystem::path& file,
                                                          std::string_view described,
                                                          std::uintmax_t maxBytes);

// Writes the bytes to a temporary file beside the target, flushes it to the
// disk, renames it over the target and flushes the directory, so that a
// crash at any instant leaves either the old file or the new one. On failure
// the target is as it was. The new file keeps the old one's permission bits
// (never set-uid, set-gid or sticky), and its owner and group wherever the
// process may set them.
//
// The temporary file ".<name>.<random>.tmp" is created exclusively, under a
// name no one can foresee, never through a link, and its writer holds a
// lock on it (an open-file-description lock, so also against its own
// process's other threads) from its creation until after the rename. So a
// temporary of this process's user beside the file that no one holds was
// left by a run that died while saving; those are removed, and nothing
// else is, with no lock on the file itself needed. `file` is the real file,
// not a link to it. Failure texts name it as 工作簿“<file>”.
void ReplaceFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// The same, naming the file in failure texts as described, e.g.
// 结果文件“r.csv”: 无法保存结果文件“r.csv”：磁盘空间不足；文件保持原样。
void ReplaceFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                           std::string_view described);

// The same for a file that must not exist yet: a name that something holds
// by the rename, a link too, is kept as it is, and the failure tells
// 文件已存在 (EEXIST).
void CreateFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                          std::string_view described);

// Writes the new contents into the open temporary file. Returns 0 or the
// error number of a failed write; may throw for contents it cannot make.
using ContentWriter = std::function<int(int fd)>;

// As ReplaceFileAtomically with a description, the contents streamed by
// the writer instead of held whole.
void ReplaceFileAtomically(const std::filesystem::path& file, const ContentWriter& writeContents,
                           std::string_view described);

// As ReplaceFileAtomically with a description, the contents written piece
// by piece as they are made, so that they need not be held: the temporary
// is made when the replacement begins, each Write adds to it, and Finish
// flushes it and gives it the file's name. A failure on the way is kept
// and thrown by Finish, as ReplaceFileAtomically throws it; a replacement
// never finished removes its temporary. Either way the file is as it was.
class StreamedReplacement {
 public:
  StreamedReplacement(std::filesystem::path file, std::string_view described);
  ~StreamedReplacement();
  StreamedReplacement(const StreamedReplacement&) = delete;
  StreamedReplacement& operator=(const StreamedReplacement&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  // Throws CDBException.
  void Finish();

 private:
  std::filesystem::path m_file;
  std::string m_described;
  std::filesystem::path m_temporary;  // empty once it has its name or is gone
  UniqueFd m_out;
  int m_error = 0;  // the first failure, told by Finish
};

// A regular file opened once for reading, and what fstat told of it then.
// What is read, checked and replaced is this file, never again whatever
// its name may be made to stand for meanwhile.
struct HeldFile {
  UniqueFd fd;
  struct stat status {};
};

// Opens the regular file of that name, never through a link at its last
// place (the caller has resolved a link it accepts). Nothing when there is
// no file of that name; a link or anything else there but a regular file
// fails as ReadFileIfExists fails.
std::optional<HeldFile> OpenHeldFile(const std::filesystem::path& file);

// The whole contents of a held file; fails as ReadFileIfExists fails.
UnclearedBytes ReadHeldFile(const HeldFile& held, const std::filesystem::path& file);

// Whether the caller's lock on the file still keeps everyone else out,
// asked right before the rename.
using LockCheck = std::function<bool()>;

// As ReplaceFileAtomically, with the contents streamed by the writer
// instead of held whole, for the workbook the caller holds (null: there
// was no file of that name) under its lock: the new file takes
// the held one's owner and mode, and takes the name only while the name
// still stands for the held file (or for nothing) and the lock still
// holds; otherwise the save is refused and nothing is changed.
void ReplaceHeldFile(const std::filesystem::path& file, const HeldFile* held, const LockCheck& stillLocked,
                     const ContentWriter& writeContents);

// Writes everything, going on after partial writes and interruptions.
// Returns 0 or the error number.
int WriteAll(int fd, std::span<const std::uint8_t> bytes);

// What a system error number means, in Chinese.
std::string SystemErrorText(int error);

// What kind of file a mode describes that is not a regular file, e.g.
// 符号链接 or 命名管道.
std::string FileKindText(unsigned mode);

// The directory a file lies in ("." for a bare name).
std::filesystem::path DirectoryOf(const std::filesystem::path& file);

// A hidden file beside the given one: ".<name><suffix>" in its directory.
std::filesystem::path SidecarPath(const std::filesystem::path& file, std::string_view suffix);

// The lock file's suffix: ".<name>.lock" beside the file it locks.
inline constexpr std::string_view kLockSuffix = ".lock";

// Whether a file name is one the program keeps beside a file of its own:
// its lock (".<name>.lock") or a temporary of its save
// (".<name>.<random>.tmp"). No file of the user's may take such a name.
bool IsSidecarName(std::string_view name);

// 工作簿“<file>”, the way every failure text names its workbook.
std::string QuotedWorkbook(const std::filesystem::path& file);
