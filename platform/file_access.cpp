// File access through POSIX: reads that never block on pipes or devices,
// positioned reads for several threads, creation for writing, and a lock
// whose wait has a bound.
#include "platform/file_access.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Every open: the handle stays out of child processes, no terminal becomes
// the controlling one, and O_NONBLOCK keeps the open itself from waiting on
// a pipe.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The longest sleep between two tries for a lock held elsewhere, so that a
// lock released meanwhile is seen soon.
constexpr std::chrono::milliseconds kLongestLockSleep(50);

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

int open_for_rewrite(const std::string& name, int* os_error) {
  return open_regular_file(name, O_WRONLY | O_CREAT, os_error);
}

bool rewrite_file(int handle, std::initializer_list<std::string_view> parts, int* os_error) {
  off_t at = 0;
  bool written = true;
  for (std::string_view part : parts) {
    while (written && !part.empty()) {
      ssize_t n = ::pwrite(handle, part.data(), part.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (os_error) *os_error = n < 0 ? errno : ENOSPC;
        written = false;
        break;
      }
      part.remove_prefix(static_cast<std::size_t>(n));
      at += n;
    }
  }
  int cut;
  while ((cut = ::ftruncate(handle, at)) != 0 && errno == EINTR) {
  }
  if (cut != 0 && written) {
    if (os_error) *os_error = errno;
    written = false;
  }
  return written;
}

int open_locked(const std::string& name, std::chrono::milliseconds wait) {
  // Write access, as the listing itself needs, so that the lock creates no
  // file the listing could not.  flock() locks belong to the open file, not
  // to the process: closing another handle of the file keeps them.
  int fd = open_regular_file(name, O_WRONLY | O_CREAT, nullptr);
  if (fd < 0) return fd;
  // A lock that another process may hold for as long as it likes is only
  // polled: a blocking flock() would wait with no bound.  The sleeps start
  // short, for the usual holder (another run's four lists, a few
  // milliseconds), and grow so that a long wait costs few calls.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds sleep(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return fd;  // locks refused: go on as before there were any
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fd;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(sleep, deadline - now));
    sleep = std::min(sleep * 2, kLongestLockSleep);
  }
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
