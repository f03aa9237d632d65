// Growable memory: whole pages, bytes kept through growth on the heap, into
// a mapping and by extending or moving the mapping, shrinking, nothing left
// mapped when it goes, and std::bad_alloc, with the memory unchanged, when
// the system refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/growable_memory.h"

namespace {

const std::size_t kPage = GrowableMemory::page_size();
constexpr std::size_t kMapped = GrowableMemory::kMappedFrom;

// The byte that position `at` holds in the pattern the tests write.
char pattern(std::size_t at) { return static_cast<char>(at * 131 + at / 4093); }

void fill(const GrowableMemory& m, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at) m.data()[at] = pattern(at);
}

// The first position in [0, size) that does not hold the pattern, or size.
std::size_t first_wrong(const GrowableMemory& m, std::size_t size) {
  for (std::size_t at = 0; at < size; ++at)
    if (m.data()[at] != pattern(at)) return at;
  return size;
}

// Whether no page of [begin, begin + size) is mapped: mincore fails with
// ENOMEM on a range with unmapped pages.
bool unmapped(const void* begin, std::size_t size) {
  std::vector<unsigned char> pages((size + kPage - 1) / kPage);
  for (std::size_t at = 0; at < size; at += kPage)
    if (::mincore(const_cast<char*>(static_cast<const char*>(begin)) + at, kPage, pages.data()) == 0 ||
        errno != ENOMEM)
      return false;
  return true;
}

// A read-only page just past the memory, so that it can only grow by
// moving; where something lies there already, that does as well.
void block_growth_in_place(const GrowableMemory& m) {
  void* past = m.data() + m.capacity();
  void* p = ::mmap(past, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p != MAP_FAILED && p != past) ::munmap(p, kPage);  // a kernel that ignores the flag
}

// The mapping of /proc/self/smaps that holds `address`: its first and last
// address and its flags.
struct Mapping {
  std::uintptr_t begin = 0, end = 0;
  std::string flags;
};

Mapping mapping_of(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  Mapping found;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin, end;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(':') > line.find(' ')) {
      inside = begin <= at && at < end;
      if (inside) found.begin = begin, found.end = end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      found.flags = line.substr(8) + " ";
    }
  }
  return found;
}

}  // namespace

TEST(GrowableMemory, AnEmptyOneHoldsNothing) {
  GrowableMemory m;
  EXPECT_EQ(m.data(), nullptr);
  EXPECT_EQ(m.capacity(), 0u);
  m.reserve(0);
  m.shrink_to(0);
  EXPECT_EQ(m.data(), nullptr);
  EXPECT_EQ(m.capacity(), 0u);
  EXPECT_FALSE(m.mapped());
}

TEST(GrowableMemory, HoldsWholePages) {
  GrowableMemory m;
  m.reserve(1);
  ASSERT_NE(m.data(), nullptr);
  EXPECT_EQ(m.capacity(), kPage);
  m.reserve(kPage);  // already there
  EXPECT_EQ(m.capacity(), kPage);
  m.reserve(kPage + 1);
  EXPECT_EQ(m.capacity(), 2 * kPage);
  m.reserve(kMapped - 1);
  EXPECT_EQ(m.capacity(), kMapped);
  EXPECT_TRUE(m.mapped());
}

TEST(GrowableMemory, KeepsItsBytesThroughManyGrowths) {
  GrowableMemory m;
  std::size_t written = 0;
  for (std::size_t want = 100; want < (std::size_t(16) << 20); want = want * 3 / 2 + 1) {
    m.reserve(want);
    ASSERT_GE(m.capacity(), want);
    ASSERT_EQ(m.capacity() % kPage, 0u);
    ASSERT_EQ(m.mapped(), m.capacity() >= kMapped);
    fill(m, written, want);
    written = want;
    ASSERT_EQ(first_wrong(m, written), written) << "after growing to " << want;
  }
}

TEST(GrowableMemory, AMappingMovesKeepingItsBytesAndFreesTheOldPlace) {
  GrowableMemory m;
  m.reserve(kMapped);
  ASSERT_TRUE(m.mapped());
  fill(m, 0, m.capacity());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    char* before = m.data();
    std::size_t size = m.capacity();
    block_growth_in_place(m);
    m.reserve(size * 2);
    EXPECT_NE(m.data(), before);
    EXPECT_TRUE(unmapped(before, size));
    EXPECT_EQ(first_wrong(m, size), size);
    fill(m, size, m.capacity());
  }
}

TEST(GrowableMemory, ShrinksKeepingItsBytes) {
  for (std::size_t base : {std::size_t(0), kMapped}) {
    SCOPED_TRACE(base);
    GrowableMemory m;
    m.reserve(base + 4 * kPage);
    fill(m, 0, m.capacity());
    char* data = m.data();
    m.shrink_to(base + 8 * kPage);  // no larger than it is
    EXPECT_EQ(m.capacity(), base + 4 * kPage);
    m.shrink_to(base + kPage + 1);
    EXPECT_EQ(m.capacity(), base + 2 * kPage);
    EXPECT_EQ(first_wrong(m, base + 2 * kPage), base + 2 * kPage);
    if (m.mapped()) {
      EXPECT_EQ(m.data(), data);  // in place
      EXPECT_TRUE(unmapped(data + base + 2 * kPage, 2 * kPage));
    }
    m.shrink_to(0);
    EXPECT_EQ(m.data(), nullptr);
    EXPECT_EQ(m.capacity(), 0u);
    EXPECT_FALSE(m.mapped());
  }
}

TEST(GrowableMemory, NothingStaysMappedWhenItGoes) {
  char* data;
  {
    GrowableMemory m;
    m.reserve(kMapped + 1);
    fill(m, 0, m.capacity());
    data = m.data();
  }
  EXPECT_TRUE(unmapped(data, kMapped + kPage));
  GrowableMemory m;
  m.reserve(kMapped);
  data = m.data();
  m.release();
  EXPECT_EQ(m.capacity(), 0u);
  EXPECT_TRUE(unmapped(data, kMapped));
}

TEST(GrowableMemory, MovingTheObjectHandsOverItsMemory) {
  for (std::size_t size : {2 * kPage, kMapped}) {
    SCOPED_TRACE(size);
    GrowableMemory a;
    a.reserve(size);
    fill(a, 0, size);
    char* data = a.data();
    GrowableMemory b(std::move(a));
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(b.data(), data);
    EXPECT_EQ(b.capacity(), size);

    GrowableMemory c;
    c.reserve(kMapped);
    char* old = c.data();
    c = std::move(b);  // c's own mapping goes
    EXPECT_TRUE(unmapped(old, kMapped));
    EXPECT_EQ(c.data(), data);
    EXPECT_EQ(c.mapped(), size >= kMapped);
    EXPECT_EQ(first_wrong(c, size), size);
    EXPECT_EQ(b.capacity(), 0u);
  }
}

// Advice on part of the mapping would split it, and a split mapping cannot
// grow: the advice covers it whole and stays through a move.
TEST(GrowableMemory, GrowsAfterHugePageAdviceAndKeepsIt) {
  if (::access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) GTEST_SKIP() << "no huge pages here";
  GrowableMemory m;
  m.reserve((std::size_t(5) << 20) + kPage);  // not a whole number of huge pages
  m.advise_huge_pages();
  fill(m, 0, m.capacity());
  std::size_t size = m.capacity();
  block_growth_in_place(m);
  ASSERT_NO_THROW(m.reserve(3 * size));
  m.advise_huge_pages();
  EXPECT_EQ(first_wrong(m, size), size);
  Mapping mapping = mapping_of(m.data());
  EXPECT_EQ(mapping.begin, reinterpret_cast<std::uintptr_t>(m.data()));
  EXPECT_EQ(mapping.end, reinterpret_cast<std::uintptr_t>(m.data() + m.capacity()));
  EXPECT_NE(mapping.flags.find(" hg "), std::string::npos) << mapping.flags;
}

TEST(GrowableMemory, AnAbsurdSizeIsRefusedWithBadAlloc) {
  for (std::size_t mapped : {std::size_t(0), 3 * kPage, kMapped}) {
    for (std::size_t absurd : {SIZE_MAX, SIZE_MAX - kPage + 2, SIZE_MAX / 2, std::size_t(1) << 62}) {
      SCOPED_TRACE(testing::Message() << mapped << " mapped, asked for " << absurd);
      GrowableMemory m;
      m.reserve(mapped);
      if (mapped) fill(m, 0, mapped);
      char* data = m.data();
      EXPECT_THROW(m.reserve(absurd), std::bad_alloc);
      EXPECT_EQ(m.data(), data);
      EXPECT_EQ(m.capacity(), mapped);
      EXPECT_EQ(first_wrong(m, mapped), mapped);
    }
  }
}

namespace {

// Run in a child process: an address space a little larger than what is
// mapped already; growing a heap block or a mapping past it, or mapping
// past it, must give std::bad_alloc and leave the memory as it was.
void grow_past_the_address_space_limit() {
  GrowableMemory small, large;
  small.reserve(4 * kPage);
  large.reserve(kMapped);
  fill(small, 0, small.capacity());
  fill(large, 0, large.capacity());
  char* small_data = small.data();
  char* large_data = large.data();
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * kPage + (std::size_t(64) << 20);
  ::setrlimit(RLIMIT_AS, &limit);
  int refused = 0;
  GrowableMemory fresh;
  for (GrowableMemory* m : {&small, &large, &fresh}) {
    try {
      m->reserve(std::size_t(256) << 20);
    } catch (const std::bad_alloc&) {
      ++refused;
    }
  }
  bool kept = small.data() == small_data && small.capacity() == 4 * kPage &&
              first_wrong(small, 4 * kPage) == 4 * kPage && large.data() == large_data &&
              large.capacity() == kMapped && first_wrong(large, kMapped) == kMapped && fresh.capacity() == 0;
  std::fprintf(stderr, "[refused %d kept %d]\n", refused, kept);
  std::_Exit(0);
}

}  // namespace

TEST(GrowableMemory, GrowthPastTheAddressSpaceLimitIsRefusedWithBadAlloc) {
  EXPECT_EXIT(grow_past_the_address_space_limit(), ::testing::ExitedWithCode(0), "\\[refused 3 kept 1\\]");
}
