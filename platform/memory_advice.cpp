#include "platform/memory_advice.h"

#include <cstdint>
#include <sys/mman.h>

void advise_huge_pages(void* begin, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + kHuge - 1) & ~(kHuge - 1);
  std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)begin;
  (void)size;
#endif
}
