// Large arrays filled once: backed by 2 MiB pages where the system allows, so that filling one
// takes a page fault per 2 MiB instead of one per 4 KiB (the faults were a quarter of the time of
// converting a million faces).
#pragma once

#include <cstddef>

namespace io {

// A hint for the pages [p, p + bytes) spans: the whole 2 MiB pages inside them may be huge pages.
// Call it before the memory is first written.
void adviseHugePages(void* p, size_t bytes);

// The capacity, at least n elements of elementBytes, that makes an array of 2 MiB or more fill
// whole 2 MiB pages, malloc's header included. malloc maps such a block on its own and the system
// places a mapping of whole 2 MiB pages on a 2 MiB boundary, so every page of it can be a huge
// page; at other sizes the partly covered pages at both ends fault in 4 KiB at a time (up to
// 1024 faults an array, which were most of the faults left). Smaller arrays keep n.
size_t hugePageCapacity(size_t n, size_t elementBytes);

// Starts the program again, once, with glibc's malloc asking for huge pages (the tunable
// glibc.malloc.hugetlb=1, which glibc reads only from the environment when a program starts):
// it then advises each block it maps before writing the block's header into its first page, and
// grows its heap in whole 2 MiB pages, where an advice given after the allocation comes too late
// for the first page. That more than halved the page faults of converting a million faces. Returns
// only when the tunable is already set (to anything), on other C libraries, or when the program
// cannot be started again; the environment keeps the setting for any program started later.
void restartWithHugePageMalloc(char** argv);

// Has the system back the pages [p, p + bytes) spans with zeroed memory now, the range shared out
// among up to `threads` cores (0: every core; see io/parallel_for.h). The first write to a new
// page is where the system clears it, which for a large array about to be filled on one thread
// (a std::vector's resize) would all fall to that thread. Only a hint; the content is unchanged.
void prefaultInParallel(void* p, size_t bytes, unsigned threads = 0);

// v.reserve(n) with the hint for the new block; for arrays about to be filled.
template <class Vector> void reserveLarge(Vector& v, size_t n) {
    if (n <= v.capacity()) return;
    v.reserve(hugePageCapacity(n, sizeof(typename Vector::value_type)));
    adviseHugePages(static_cast<void*>(v.data()), v.capacity() * sizeof(typename Vector::value_type));
}

} // namespace io
