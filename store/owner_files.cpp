#include "store/owner_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/code_page.h"
#include "base/utf8.h"
#include "store/file_access.h"

namespace fs = std::filesystem;

namespace {

struct OwnerFileKind {
  const char* program;
  const char* prefix;  // the owner file's name is prefix + workbook name + suffix
  const char* suffix;
  std::string (*user)(std::string_view content);
};

constexpr OwnerFileKind kOwnerFileKinds[] = {
    {"LibreOffice", ".~lock.", "#", LibreOfficeOwnerUser},
    {"Microsoft Excel", "~$", "", ExcelOwnerUser},
};

// The names are short; more is not read.
constexpr std::size_t kOwnerFileReadLimit = 4096;
constexpr std::size_t kUserNameBytes = 64;

std::string ReadPrefix(const fs::path& file) {
  UniqueFd in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.Valid()) return {};
  std::string content(kOwnerFileReadLimit, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(in.Get(), content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Well-formed UTF-8 without control characters or surrounding blanks, at
// most kUserNameBytes long: a name goes into a message box and nothing
// else, so whatever cannot be shown is dropped.
std::string Tidy(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Character character = base::DecodeUtf8(text, i);
    if (character.length == 0) {
      ++i;
      continue;
    }
    if (!IsControl(character.codePoint)) name += text.substr(i, character.length);
    i += character.length;
  }
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = name.find_last_not_of(" \t");
  return base::CutToBytes(name.substr(first, last - first + 1), kUserNameBytes);
}

// The comma-separated fields of the first record, which ends at ";" or at
// the end of the line; a backslash takes the next character as it is.
std::vector<std::string> LibreOfficeFields(std::string_view content) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\\' && i + 1 < content.size()) {
      fields.back() += content[++i];
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == ';' || c == '\n' || c == '\r') {
      break;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

// The first field is the name the user gave the program; the third is
// the system user, for a program that was given none.
std::string LibreOfficeOwnerUser(std::string_view content) {
  const std::vector<std::string> fields = LibreOfficeFields(content);
  std::string name = Tidy(fields.front());
  if (name.empty() && fields.size() > 2) name = Tidy(fields[2]);
  return name;
}

// A length byte and then the name. The name is in the writer's own code
// page, so only a plain-ASCII name is taken.
std::string ExcelOwnerUser(std::string_view content) {
  if (content.empty()) return {};
  const auto length = static_cast<unsigned char>(content[0]);
  if (length == 0 || content.size() < 1u + length) return {};
  const std::string_view name = content.substr(1, length);
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return {};
  }
  return Tidy(name);
}

std::optional<OtherOwner> FindOtherOwner(const fs::path& workbook) {
  const fs::path directory = DirectoryOf(workbook);
  for (const OwnerFileKind& kind : kOwnerFileKinds) {
    const fs::path ownerFile =
        directory / (std::string(kind.prefix) + workbook.filename().string() + kind.suffix);
    struct stat status {};
    if (::lstat(ownerFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    return OtherOwner{kind.program, kind.user(ReadPrefix(ownerFile))};
  }
  return std::nullopt;
}
