#include "io/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kHuge = size_t(2) << 20;

// What glibc maps for a block of `bytes` on its own: the block and its header, in whole pages.
size_t mappedFor(size_t bytes) {
    return (bytes + 24 + 4095) & ~size_t(4095);
}

} // namespace

TEST(HugePages, LargeArraysFillWholeHugePagesSmallOnesKeepTheirSize) {
    struct Case {
        size_t n, elementBytes;
        bool rounded;
    };
    const Case cases[] = {
        {1000, 24, false},        {42148, 24, false},       {kHuge / 8 - 4, 8, false}, // just under 2 MiB
        {kHuge / 8 - 2, 8, true}, {kHuge / 8, 8, true},     {50000, 144, true},
        {1000000, 32, true},      {kHuge / 4 * 3, 4, true}, {333333, 12, true}};
    for (const Case& c : cases) {
        const size_t capacity = io::hugePageCapacity(c.n, c.elementBytes);
        EXPECT_GE(capacity, c.n) << c.n << " x " << c.elementBytes;
        if (!c.rounded) {
            EXPECT_EQ(capacity, c.n) << c.n << " x " << c.elementBytes;
            continue;
        }
        const size_t mapped = mappedFor(capacity * c.elementBytes);
        EXPECT_EQ(mapped % kHuge, 0u) << c.n << " x " << c.elementBytes;
        EXPECT_LT(mapped - c.n * c.elementBytes, kHuge + 24) << c.n << " x " << c.elementBytes;
    }
    EXPECT_EQ(io::hugePageCapacity(SIZE_MAX / 4, 8), SIZE_MAX / 4); // no overflow
}

TEST(HugePages, ReserveLargeKeepsTheContentAndNeverShrinks) {
    std::vector<uint32_t> v = {1, 2, 3};
    io::reserveLarge(v, 1000000);
    EXPECT_GE(v.capacity(), 1000000u);
    EXPECT_EQ(v, (std::vector<uint32_t>{1, 2, 3}));
    const size_t capacity = v.capacity();
    io::reserveLarge(v, 10);
    EXPECT_EQ(v.capacity(), capacity);
}

// Prefaulting only backs the pages: what is there stays, whatever part of a page the range covers.
TEST(HugePages, PrefaultKeepsTheContent) {
    std::vector<uint32_t> v(3000000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(i * 2654435761u);
    io::prefaultInParallel(v.data() + 7, (v.size() - 7) * sizeof(uint32_t));
    io::prefaultInParallel(v.data(), 5, 1);
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], uint32_t(i * 2654435761u)) << i;
}
