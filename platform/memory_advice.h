// Advice to the operating system on how to back large blocks of memory.
#pragma once

#include <cstddef>

// Asks for huge pages behind the whole 2 MiB pages inside [begin, begin +
// size): far fewer page faults when a table of many megabytes is first
// written.  Only advice: nothing changes where the system ignores it.
void advise_huge_pages(void* begin, std::size_t size);

// Makes the pages of [begin, begin + size) resident and writable before
// their first write, on `threads` threads at once, without changing a byte.
// Fresh memory is slow to touch on some systems (a virtual machine backs it
// only when first used), and touched in parallel it comes in much faster.
// Only a hint: where the system lacks it, the writes fault the pages in.
void populate_memory(void* begin, std::size_t size, unsigned threads);
