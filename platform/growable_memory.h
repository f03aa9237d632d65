// Memory that grows without copying its bytes once it is large: an
// anonymous private mapping that the system enlarges in place or moves by
// its page tables.
#pragma once

#include <cstddef>

// Holds whole pages.  Below kMappedFrom bytes they are a block of the heap,
// copied as it grows: a mapping call waits for the process's memory map,
// which another thread's page faults or prefault may hold for long, and
// small tables grow often.  From kMappedFrom on they are a mapping of their
// own, and growth copies nothing.  An empty one holds nothing.  Every
// refusal of the system throws std::bad_alloc and leaves the memory as it
// was, so a failed growth neither loses nor leaks a byte.
class GrowableMemory {
 public:
  static constexpr std::size_t kMappedFrom = std::size_t(4) << 20;

  GrowableMemory() = default;
  ~GrowableMemory() { release(); }
  GrowableMemory(GrowableMemory&& other) noexcept;
  GrowableMemory& operator=(GrowableMemory&& other) noexcept;
  GrowableMemory(const GrowableMemory&) = delete;
  GrowableMemory& operator=(const GrowableMemory&) = delete;

  char* data() const { return data_; }
  // In bytes, a whole number of pages; 0 when it holds nothing.
  std::size_t capacity() const { return capacity_; }
  // Whether it is a mapping of its own.
  bool mapped() const { return mapped_; }

  // Room for at least `bytes` in all, keeping the bytes there are.  The
  // memory may move, so pointers into it are stale afterwards.  Bytes never
  // written hold no particular value.
  void reserve(std::size_t bytes);
  // Gives back the pages past the first `bytes` (rounded up to a page); a
  // mapping shrinks in place.  shrink_to(0) holds nothing.
  void shrink_to(std::size_t bytes);
  // Gives it all back.
  void release() { shrink_to(0); }
  // Asks for huge pages behind all of a mapping, the partial 2 MiB pages at
  // its ends included: advice on part of it would split it in two or
  // three, which mremap cannot grow.  Only advice, kept when it grows.
  void advise_huge_pages();

  static std::size_t page_size();

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};
