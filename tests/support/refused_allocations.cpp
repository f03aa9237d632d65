// The test program's operator new and delete, which refuse one allocation
// on demand, and the limit on the address space.
#include "support/refused_allocations.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace {

// Stored in refuse_from to disarm: as the largest size_t it makes the first test in refuse turn
// away smaller sizes after one relaxed load.
constexpr std::size_t kOff = SIZE_MAX;

// The least size of an allocation that may be refused; kOff: none is.
std::atomic<std::size_t> refuse_from{kOff};
// The greatest size that may be refused; it is checked only after the lower bound has let a size
// through.
std::atomic<std::size_t> refuse_to{kOff};
// True when the refused allocation must come from the main thread, false when it must come from
// any other thread.
std::atomic<bool> refuse_on_main{true};
std::atomic<long> to_skip{0};
// Set when the refusal happens and read by happened(); each new arming clears it.
std::atomic<bool> refused{false};

// On Linux the main thread's thread id equals the process id, which is what this test relies on.
bool on_main_thread() { return ::gettid() == ::getpid(); }

// Whether this allocation is the one to refuse; then nothing is armed any
// more.
bool refuse(std::size_t size) {
  // The loaded value also serves as the expected value for the exchange below.
  std::size_t from = refuse_from.load(std::memory_order_relaxed);
  if (size < from) return false;  // also whenever nothing is armed
  if (size > refuse_to.load() || on_main_thread() != refuse_on_main.load()) return false;
  // fetch_sub returns the old count: with skip 2, the first two matching allocations see 2 and 1
  // and go through, and the third sees 0 and is refused.
  if (to_skip.fetch_sub(1) > 0) return false;
  // The exchange disarms and claims the refusal in one step, so two threads past the skip count
  // cannot both be refused.
  if (!refuse_from.compare_exchange_strong(from, kOff)) return false;  // another thread's was refused
  refused = true;
  return true;
}

// Follows the standard allocation: size zero becomes one byte, larger alignments go through
// posix_memalign, and on failure the new handler runs and the allocation is retried, with
// bad_alloc thrown once no handler is installed.
void* allocate(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  for (;;) {
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
      p = std::malloc(size);
    } else if (::posix_memalign(&p, alignment, size) != 0) {
      // p is reset because its value is not relied on after a failed posix_memalign.
      p = nullptr;
    }
    if (p) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// Throwing forms: the chosen allocation fails with bad_alloc before malloc is tried.
void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  if (refuse(size)) throw std::bad_alloc();
  return allocate(size, alignment);
}

// Nothrow forms: both a refusal and a bad_alloc from allocate become nullptr.
void* allocate_or_null(std::size_t size, std::size_t alignment) noexcept {
  if (refuse(size)) return nullptr;
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

// Reads the first field of /proc/self/statm, the total size in pages, and converts it to bytes; a
// file that cannot be read counts as zero.
long long address_space_in_use() {
  long long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * ::sysconf(_SC_PAGESIZE);
}

// Not inlined, so the alloca frame lies below the caller and is popped on return; the loop writes
// one byte every 4096 bytes, from the top down, so each page is touched in turn.
[[gnu::noinline]] void map_stack(std::size_t bytes) {
  volatile char* p = static_cast<volatile char*>(__builtin_alloca(bytes));
  for (std::size_t at = bytes; at >= 4096; at -= 4096) p[at - 1] = 0;
}

}  // namespace

// Writes refuse_from last, so an allocation that sees the arming also sees its bounds, skip count
// and thread; an at_least of 0 is raised to 1.
RefusedAllocation::RefusedAllocation(const AllocationToRefuse& which) {
  refused = false;
  refuse_on_main = which.where == RefusedOn::main_thread;
  refuse_to = which.at_most;
  to_skip = which.skip;
  refuse_from = std::max<std::size_t>(which.at_least, 1);  // armed last
}

// Clearing the lower bound alone disarms, because refuse checks it first.
RefusedAllocation::~RefusedAllocation() { refuse_from = kOff; }

bool RefusedAllocation::happened() const { return refused; }

void* operator new(std::size_t size) { return allocate_or_throw(size, kPlain); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_or_throw(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_or_throw(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, std::size_t(a));
}

// Every block comes from malloc or posix_memalign, and free releases both, so each delete form
// calls free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

// The old limit is saved first and then stack and heap are settled, so the in-use size that is
// measured afterwards, plus room, becomes the soft limit.
AddressSpaceLimit::AddressSpaceLimit(long long room) {
  ::getrlimit(RLIMIT_AS, &before_);
  map_stack(1 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
  ::malloc_trim(0);
  // Starting from the saved limit leaves the hard limit unchanged.
  rlimit limit = before_;
  limit.rlim_cur = static_cast<rlim_t>(address_space_in_use() + room);
  ::setrlimit(RLIMIT_AS, &limit);
}

AddressSpaceLimit::~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &before_); }
