// Growable memory on Linux: mmap to begin, mremap to grow (the kernel moves
// page tables, not bytes), munmap to end.
#include "platform/growable_memory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

// `bytes` rounded up to whole pages; false when that does not fit a size.
bool whole_pages(std::size_t bytes, std::size_t* out) {
  const std::size_t page = GrowableMemory::page_size();
  if (bytes > SIZE_MAX - (page - 1)) return false;
  *out = (bytes + page - 1) & ~(page - 1);
  return true;
}

}  // namespace

std::size_t GrowableMemory::page_size() {
  static const std::size_t page = [] {
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::size_t>(n) : std::size_t(4096);
  }();
  return page;
}

GrowableMemory::GrowableMemory(GrowableMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

GrowableMemory& GrowableMemory::operator=(GrowableMemory&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

// A mapping past what the address space, RLIMIT_AS or the commit limit
// allows fails here with ENOMEM, and the old mapping stays whole.
void GrowableMemory::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  std::size_t size;
  if (!whole_pages(bytes, &size)) throw std::bad_alloc();
  void* p = capacity_ == 0
                ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                : ::mremap(data_, capacity_, size, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  capacity_ = size;
}

// Shrinking never moves the mapping.  Unmapping all of it cannot fail; a
// tail that the system will not unmap stays mapped, and counted.
void GrowableMemory::shrink_to(std::size_t bytes) {
  std::size_t size;
  if (!whole_pages(bytes, &size) || size >= capacity_) return;
  if (::munmap(data_ + size, capacity_ - size) != 0) return;
  capacity_ = size;
  if (size == 0) data_ = nullptr;
}

void GrowableMemory::advise_huge_pages() {
#if defined(MADV_HUGEPAGE)
  if (capacity_ != 0) ::madvise(data_, capacity_, MADV_HUGEPAGE);
#endif
}
