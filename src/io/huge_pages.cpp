#include "io/huge_pages.h"

#include "io/parallel_for.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace io {

namespace {

constexpr size_t kHuge = size_t(2) << 20;
constexpr size_t kSmall = 4096;
// What glibc's malloc adds to a block it maps on its own (the chunk's size words), with its
// rounding: a request of a multiple of 2 MiB less this maps exactly that multiple.
constexpr size_t kMallocOverhead = 24;

} // namespace

void adviseHugePages(void* p, size_t bytes) {
    if (bytes < kHuge) return;
    // From the start of the page holding p: a block mapped on its own begins a few bytes into its
    // mapping, whose first 2 MiB page would otherwise be left out.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSmall - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + kSmall - 1) & ~uintptr_t(kSmall - 1);
    // Only a hint: where the system has no huge pages, small pages serve as before.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void restartWithHugePageMalloc(char** argv) {
#ifdef __GLIBC__
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::string value = tunables ? tunables : "";
    if (value.find("glibc.malloc.hugetlb") != std::string::npos) return;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    value += value.empty() ? "glibc.malloc.hugetlb=1" : ":glibc.malloc.hugetlb=1";
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
    ::execv(self, argv);
#else
    (void)argv;
#endif
}

void prefaultInParallel(void* p, size_t bytes, unsigned threads) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSmall - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + kSmall - 1) & ~uintptr_t(kSmall - 1);
    if (end <= begin) return;
    // Pieces of whole 2 MiB pages, so that no huge page is split between two threads.
    const Parallelism parallelism{threads};
    const size_t pieces =
        std::max<size_t>(1, std::min<size_t>(workerLimit(parallelism), (end - begin) / kHuge));
    const uintptr_t step = ((end - begin) / pieces + kHuge - 1) & ~uintptr_t(kHuge - 1);
    parallelFor(
        pieces,
        [&](size_t i, unsigned) {
            const uintptr_t from = std::min<uintptr_t>(end, begin + i * step);
            const uintptr_t to = i + 1 == pieces ? end : std::min<uintptr_t>(end, from + step);
            if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
        },
        parallelism);
}

size_t hugePageCapacity(size_t n, size_t elementBytes) {
    if (elementBytes == 0 || n > (SIZE_MAX - kHuge) / elementBytes) return n;
    const size_t bytes = n * elementBytes;
    if (bytes + kMallocOverhead < kHuge) return n;
    const size_t mapped = (bytes + kMallocOverhead + kHuge - 1) & ~(kHuge - 1);
    return (mapped - kMallocOverhead) / elementBytes;
}

} // namespace io
