// Memory that grows without copying its bytes: an anonymous private mapping
// that the system enlarges in place or moves by its page tables.
#pragma once

#include <cstddef>

// Holds whole pages.  An empty one maps nothing.  Every refusal of the
// system throws std::bad_alloc and leaves the memory as it was, so a failed
// growth neither loses nor leaks a byte.
class GrowableMemory {
 public:
  GrowableMemory() = default;
  ~GrowableMemory() { release(); }
  GrowableMemory(GrowableMemory&& other) noexcept;
  GrowableMemory& operator=(GrowableMemory&& other) noexcept;
  GrowableMemory(const GrowableMemory&) = delete;
  GrowableMemory& operator=(const GrowableMemory&) = delete;

  char* data() const { return data_; }
  // In bytes, a whole number of pages; 0 when nothing is mapped.
  std::size_t capacity() const { return capacity_; }

  // Room for at least `bytes` in all, keeping the bytes there are.  The
  // memory may move, so pointers into it are stale afterwards.  Pages never
  // written read as zeros and take no memory until then.
  void reserve(std::size_t bytes);
  // Gives back the pages past the first `bytes` (rounded up to a page), in
  // place; shrink_to(0) maps nothing.
  void shrink_to(std::size_t bytes);
  // Unmaps it all.
  void release() { shrink_to(0); }
  // Asks for huge pages behind all of it, the partial 2 MiB pages at its
  // ends included: advice on part of it would split the mapping in two or
  // three, which mremap cannot grow.  Only advice, kept when it grows.
  void advise_huge_pages();

  static std::size_t page_size();

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};
