// Large arrays filled once: backed by 2 MiB pages where the system allows, so that filling one
// takes a page fault per 2 MiB instead of one per 4 KiB (the faults were a quarter of the time of
// converting a million faces).
#pragma once

#include <cstddef>

namespace io {

// A hint for [p, p + bytes): the whole 2 MiB pages inside it may be huge pages. Ranges too small
// to hold one are left alone. Call it before the memory is first written.
void adviseHugePages(void* p, size_t bytes);

// v.reserve(n) with the hint for the new block; for arrays about to be filled.
template <class Vector> void reserveLarge(Vector& v, size_t n) {
    if (n <= v.capacity()) return;
    v.reserve(n);
    adviseHugePages(static_cast<void*>(v.data()), v.capacity() * sizeof(typename Vector::value_type));
}

} // namespace io
