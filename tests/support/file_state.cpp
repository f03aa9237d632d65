// Takes the state of a file, bytes and times, and ages its access time.
#include "support/file_state.h"

#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// {2 s, 5 ns} becomes 2000000005.
std::int64_t nanoseconds(timespec t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

void PrintTo(const FileState& s, std::ostream* os) {
  *os << "{size " << s.size << ", hash " << s.hash << ", inode " << s.inode << ", atime " << s.atime_ns
      << ", mtime " << s.mtime_ns << ", ctime " << s.ctime_ns << "}";
}

FileState file_state(const std::string& path) {
  FileState s;
  // O_NOATIME keeps this read from moving the access time; if open fails, size and hash stay as
  // FileState starts them and only the stat fields are filled.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOATIME);
  std::vector<char> block(1 << 20);
  for (ssize_t n; fd >= 0 && (n = ::read(fd, block.data(), block.size())) > 0;) {
    s.size += static_cast<std::size_t>(n);
    // Each block's hash is folded into the running value, so the order of the blocks changes the
    // result.
    s.hash = s.hash * 31 + std::hash<std::string_view>()(std::string_view(block.data(), static_cast<std::size_t>(n)));
  }
  if (fd >= 0) ::close(fd);
  // Zero-initialised, so a failed stat leaves inode and times at 0.
  struct stat st {};
  ::stat(path.c_str(), &st);
  s.inode = st.st_ino;
  s.atime_ns = nanoseconds(st.st_atim);
  s.mtime_ns = nanoseconds(st.st_mtim);
  s.ctime_ns = nanoseconds(st.st_ctim);
  return s;
}

void age_access_time(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  timespec times[2] = {st.st_mtim, st.st_mtim};
  // The access time is set to two days before the modification time, which is kept: an mtime of
  // 1000000 s gives an atime of 827200 s.
  times[0].tv_sec -= 2 * 86400;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}
