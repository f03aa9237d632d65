// The state of an input file that a run must leave as it found it: its
// bytes, its inode and all three of its times.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

struct FileState {
  std::uint64_t size = 0, hash = 0;  // of the bytes, read without moving the access time
  std::uint64_t inode = 0;
  std::int64_t atime_ns = 0, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileState&) const = default;
};

void PrintTo(const FileState& s, std::ostream* os);

FileState file_state(const std::string& path);

// Sets the access time a day and more before the last change, where the
// system's lazy rule (relatime) would move it at the next read: a read that
// is not meant to move it then shows.
void age_access_time(const std::string& path);
