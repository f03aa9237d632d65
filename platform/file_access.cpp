// File access through POSIX: reads that never block on pipes or devices,
// positioned reads for several threads, and creation for writing.
#include "platform/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every open: the handle stays out of child processes, no terminal becomes
// the controlling one, and O_NONBLOCK keeps the open itself from waiting on
// a pipe.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

bool is_usable_name(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

// `fd` when it is a regular file, made blocking again for its reads and
// writes; else -1, with `fd` closed.
int keep_if_regular(int fd) {
  struct stat st;
  int mode = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && mode >= 0 && ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) == 0)
    return fd;
  ::close(fd);
  return -1;
}

}  // namespace

int FOPEN(const std::string& name) {
  if (!is_usable_name(name)) return -1;
  // O_NOATIME leaves even the file's access time as it was; the system
  // grants it to the file's owner only, so anyone else opens the file
  // without it.
  const int mode = O_RDONLY | kOpenFlags;
  int fd = ::open(name.c_str(), mode | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(name.c_str(), mode);
  return fd < 0 ? -1 : keep_if_regular(fd);
}

long long FSEEK(int handle, long long offset) {
  if (handle < 0) return 0;
  off_t pos = ::lseek(handle, static_cast<off_t>(offset), SEEK_SET);
  return pos < 0 ? 0 : static_cast<long long>(pos);
}

bool FCLOSE(int handle) { return handle >= 0 && ::close(handle) == 0; }

std::size_t read_bytes(int handle, char* buffer, std::size_t size) {
  if (handle < 0) return 0;
  for (;;) {
    ssize_t n = ::read(handle, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

std::size_t read_bytes_at(int handle, long long offset, char* buffer, std::size_t size) {
  if (handle < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(handle, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

long long file_size(int handle) {
  struct stat st;
  if (handle < 0 || ::fstat(handle, &st) != 0) return 0;
  return static_cast<long long>(st.st_size);
}

long long size_by_reading(int handle) {
  char block[65536];
  long long size = 0;
  for (std::size_t n; (n = read_bytes_at(handle, size, block, sizeof block)) > 0;) size += static_cast<long long>(n);
  return size;
}

int open_regular_file(const std::string& name, int flags, int* os_error) {
  int error = ENOENT;
  if (is_usable_name(name)) {
    int fd = ::open(name.c_str(), flags | O_NOFOLLOW | kOpenFlags, 0666);
    error = errno;
    if (fd >= 0) {
      if (keep_if_regular(fd) >= 0) return fd;
      error = EACCES;
    }
  }
  if (os_error) *os_error = error;
  return -1;
}

int create_file(const std::string& name, int* os_error) {
  return open_regular_file(name, O_WRONLY | O_CREAT | O_TRUNC, os_error);
}

int open_locked(const std::string& name) {
  // Write access, as the listing itself needs, so that the lock creates no
  // file the listing could not.  flock() locks belong to the open file, not
  // to the process: closing another handle of the file keeps them.
  int fd = open_regular_file(name, O_WRONLY | O_CREAT, nullptr);
  if (fd >= 0) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  return fd;
}

bool write_all(int handle, std::string_view data, int* os_error) {
  while (!data.empty()) {
    ssize_t n = ::write(handle, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (os_error) *os_error = n < 0 ? errno : ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string MEMOREAD(const std::string& name) {
  std::string content;
  int fd = FOPEN(name);
  if (fd < 0) return content;
  // Read at its known size in one go; the loop takes whatever it may have
  // grown by meanwhile.
  content.resize(static_cast<std::size_t>(file_size(fd)));
  content.resize(read_bytes(fd, content.data(), content.size()));
  char block[65536];
  for (std::size_t n; (n = read_bytes(fd, block, sizeof block)) > 0;) content.append(block, n);
  FCLOSE(fd);
  if (!content.empty() && content.back() == '\x1A') content.pop_back();
  return content;
}

int dos_error_code(int e) {
  switch (e) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ETXTBSY:
    case EBUSY: return 32;
    default: return e;
  }
}
