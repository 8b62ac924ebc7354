// The floor a batch is measured against, as a process of its own: read the
// samples file whole, write a temporary file of the results file's size
// beside the results, flush it to the disk, rename it over the results and
// flush the directory. Nothing else, and none of the program's libraries.
//
//   quorvel_bench_floor <samples> <bytes> <results>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::exit(1);
}

std::vector<char> ReadWhole(const char* file) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Die("open samples");
  struct stat status {};
  if (::fstat(fd, &status) != 0) Die("fstat samples");
  std::vector<char> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got <= 0) Die("read samples");
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return bytes;
}

void WriteWhole(int fd, const std::vector<char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) Die("write temporary");
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quorvel_bench_floor <samples> <bytes> <results>\n");
    return 2;
  }
  const std::vector<char> samples = ReadWhole(argv[1]);
  const std::vector<char> contents(std::strtoull(argv[2], nullptr, 10));

  const std::string results = argv[3];
  const std::size_t slash = results.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : results.substr(0, slash);
  const std::string temporary = directory + "/.floor.tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Die("create temporary");
  WriteWhole(fd, contents);
  if (::fsync(fd) != 0) Die("fsync temporary");
  if (::close(fd) != 0) Die("close temporary");
  if (::rename(temporary.c_str(), results.c_str()) != 0) Die("rename");
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) Die("fsync directory");
  ::close(dir);
  return 0;
}
