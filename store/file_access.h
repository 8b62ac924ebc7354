// Whole-file reading and the atomic replacement of a workbook file. The
// failures are CDBException with a plain Chinese text naming the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The size of the regular file of that name; nullopt when there is no file
// of that name; what is there but no regular file fails as
// ReadFileIfExists fails.
std::optional<std::uintmax_t> RegularFileSize(const std::filesystem::path& file);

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
// the target is as it was. The new file keeps the old one's mode, and its
// owner and group wherever the process may set them.
//
// The temporary file ".<name>.<random>.tmp" is created exclusively, under a
// name no one can foresee, never through a link. The caller holds the
// workbook's lock, so a temporary of this process's user left beside it was
// left by a run that died while saving; those are removed, and nothing
// else is. `file` is the real file, not a link to it.
void ReplaceFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Writes the new contents into the open temporary file. Returns 0 or the
// error number of a failed write; may throw for contents it cannot make.
using ContentWriter = std::function<int(int fd)>;

// As above, with the contents streamed by the writer instead of held whole.
void ReplaceFileAtomically(const std::filesystem::path& file, const ContentWriter& writeContents);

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
