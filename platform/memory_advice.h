// Advice to the operating system on how to back large blocks of memory.
#pragma once

#include <cstddef>

// Asks for huge pages behind the whole 2 MiB pages inside [begin, begin +
// size): far fewer page faults when a table of many megabytes is first
// written.  Only advice: nothing changes where the system ignores it.
void advise_huge_pages(void* begin, std::size_t size);
