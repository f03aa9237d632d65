// Allocations refused on demand, and an address space limited.  The test
// program replaces the global operator new and delete, in all their forms,
// by its own, which go to malloc and free as the standard ones do, but
// refuse one chosen allocation as a system out of memory would:
// std::bad_alloc, or nullptr for the nothrow forms.  While nothing is armed
// an allocation pays one comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/resource.h>

enum class RefusedOn { main_thread, other_thread };

// The allocation to refuse: the first one of a size in [at_least, at_most]
// made on the process's main thread, or on any other, once `skip` such
// allocations have gone through.
struct AllocationToRefuse {
  RefusedOn where = RefusedOn::main_thread;
  std::size_t at_least = 1, at_most = SIZE_MAX;
  unsigned skip = 0;
};

// Armed while it lives; only one allocation is refused.  Armings do not nest.
class RefusedAllocation {
 public:
  explicit RefusedAllocation(const AllocationToRefuse& which);
  ~RefusedAllocation();
  RefusedAllocation(const RefusedAllocation&) = delete;
  RefusedAllocation& operator=(const RefusedAllocation&) = delete;

  // Whether the allocation has been refused.
  bool happened() const;
};

// While it lives: the address space (RLIMIT_AS) limited to what the process
// holds and `room` bytes more, which a run then meets in every allocation,
// thread and mapping.  Large blocks are then mapped each time and the
// heap's free end is given back first, since room that the process kept
// from earlier allocations would escape the limit; and the next megabyte of
// the stack is mapped ahead, since a stack that cannot grow is a crash that
// no error can report.  Not under AddressSanitizer, whose shadow memory
// needs the address space unlimited.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(long long room);
  ~AddressSpaceLimit();
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit before_{};
};
