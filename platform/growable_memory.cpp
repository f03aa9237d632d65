// Growable memory on Linux: the heap while small; then mmap, mremap to grow
// (the kernel moves page tables, not bytes) and munmap to end.
#include "platform/growable_memory.h"

#include <cstdint>
#include <cstring>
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

// A fresh mapping, or nullptr.  A mapping past what the address space,
// RLIMIT_AS or the commit limit allows fails with ENOMEM.
char* new_mapping(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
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
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

GrowableMemory& GrowableMemory::operator=(GrowableMemory&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

// A failed allocation, mmap or mremap leaves the old memory whole.
void GrowableMemory::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  std::size_t size;
  if (!whole_pages(bytes, &size)) throw std::bad_alloc();
  char* p;
  if (mapped_) {
    void* moved = ::mremap(data_, capacity_, size, MREMAP_MAYMOVE);
    p = moved == MAP_FAILED ? nullptr : static_cast<char*>(moved);
  } else {
    // A block of operator new, like the rest of the program's memory, and
    // never realloc, which grows a block that malloc mapped by mremap.  From
    // kMappedFrom on, the last copy: then it grows in place or by page
    // tables.
    p = size < kMappedFrom ? static_cast<char*>(::operator new(size, std::nothrow)) : new_mapping(size);
    if (p && data_) {
      std::memcpy(p, data_, capacity_);
      ::operator delete(data_);
    }
  }
  if (!p) throw std::bad_alloc();
  data_ = p;
  capacity_ = size;
  mapped_ = mapped_ || size >= kMappedFrom;
}

// A mapping shrinks in place.  Unmapping all of it cannot fail; a tail
// that the system will not unmap stays mapped, and counted.  A heap block
// is copied into a smaller one, and stays as it is where there is none.
void GrowableMemory::shrink_to(std::size_t bytes) {
  std::size_t size;
  if (!whole_pages(bytes, &size) || size >= capacity_) return;
  if (size == 0) {
    if (mapped_)
      ::munmap(data_, capacity_);
    else
      ::operator delete(data_);
    data_ = nullptr;
    mapped_ = false;
  } else if (mapped_) {
    if (::munmap(data_ + size, capacity_ - size) != 0) return;
  } else {
    char* p = static_cast<char*>(::operator new(size, std::nothrow));
    if (!p) return;
    std::memcpy(p, data_, size);
    ::operator delete(data_);
    data_ = p;
  }
  capacity_ = size;
}

void GrowableMemory::advise_huge_pages() {
#if defined(MADV_HUGEPAGE)
  if (mapped_) ::madvise(data_, capacity_, MADV_HUGEPAGE);
#endif
}
