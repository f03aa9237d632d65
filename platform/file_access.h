// The operating system's file access, as the tool uses it: open an existing
// file for reading, read, position, close; create or empty a file and write
// it; lock it.  Names are bytes (UTF-8) and go to the system as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Opens an existing regular file for reading only; -1 when it cannot be
// opened.  Folders, pipes and devices are refused like a missing file, so
// that a run can neither block on a pipe nor read an endless device.
int FOPEN(const std::string& name);
long long FSEEK(int handle, long long offset);
bool FCLOSE(int handle);

// Closes a handle when it goes, also when an error leaves the scope, so
// that a caller that goes on after the error keeps no file open.
class CloseOnExit {
 public:
  explicit CloseOnExit(int handle) : handle_(handle) {}
  ~CloseOnExit() { FCLOSE(handle_); }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;
  int handle() const { return handle_; }

 private:
  int handle_;
};

// Reads up to `size` bytes at the current position; 0 at the end of the data
// and after a read failure.
std::size_t read_bytes(int handle, char* buffer, std::size_t size);

// Reads up to `size` bytes at `offset` without moving the position, so that
// several threads may read one handle; 0 at the end and after a failure.
std::size_t read_bytes_at(int handle, long long offset, char* buffer, std::size_t size);
// The size of an open file in bytes, as the system states it; 0 on the
// handle -1.
long long file_size(int handle);
// The bytes that reading from the start gives, counted by reading to the
// end: for files whose stated size is 0 but that have content (under /proc).
long long size_by_reading(int handle);

// Opens a regular file for writing, created when missing, its content kept
// for rewrite_file; -1 on failure, with the system's code for the failure in
// *os_error (open_regular_file()).
int open_for_rewrite(const std::string& name, int* os_error);
// Makes `parts`, one after the other, the whole content of the file: written
// over the old bytes from the first on, and the file then cut behind them.
// The end is the same as emptying the file and writing it, but the file's
// pages stay in the page cache, where emptying would give them all back and
// the writes ask for them again, which costs several times the copy.  False
// with *os_error set when not every byte went out; the file then holds the
// bytes that did.
bool rewrite_file(int handle, std::initializer_list<std::string_view> parts, int* os_error);
// Writes all of `data` at the position; false with *os_error set when not
// every byte went out.
bool write_all(int handle, std::string_view data, int* os_error);

// Opens `name` with the open(2) `flags` as a regular file only: a symbolic
// link is not followed (ELOOP) and the open never waits on a pipe (ENXIO
// without a reader); anything else that is not a regular file is refused
// like a folder, as access denied (EACCES).  Another user of a shared folder
// can thus neither redirect the program's writes nor stall it.  -1 on
// failure, with the system's code in *os_error.
int open_regular_file(const std::string& name, int flags, int* os_error);

// Opens the regular file `name`, creating it when missing and keeping its
// content, and takes an exclusive advisory lock on it.  While another open
// file holds the lock it tries again after short, growing sleeps, for at
// most `wait`; then, and where the file system refuses locks, the handle is
// returned unlocked.  The lock lasts until this handle is closed, however
// many other handles of the file are opened and closed meanwhile.  -1 when
// the file cannot be opened.
int open_locked(const std::string& name, std::chrono::milliseconds wait);

// The DOS error number for a POSIX errno value, where one stands for the same
// failure; any other value as it is.
int dos_error_code(int posix_errno);
