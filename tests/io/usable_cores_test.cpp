#include "io/usable_cores.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

TEST(UsableCores, TheQuotaCutsTheAllowedCpus) {
    const struct {
        unsigned allowed;
        std::vector<std::string> cpuMax;
        unsigned expected;
    } cases[] = {
        {15, {}, 15},
        {15, {"max 100000"}, 15},
        {15, {"200000 100000"}, 2},
        {15, {"150000 100000"}, 2}, // one and a half CPUs: two threads
        {15, {"50000 100000"}, 1},
        {4, {"800000 100000"}, 4},                                 // the mask is the tighter limit
        {15, {"max 100000", "300000 100000", "500000 100000"}, 3}, // the tightest cgroup on the way up
        {15, {"", "garbage", "-1 100000", "100000 0"}, 15},        // unreadable texts limit nothing
        {0, {}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(io::coresWithinQuota(c.allowed, c.cpuMax), c.expected) << c.allowed;
}

TEST(UsableCores, NoMoreThanTheAffinityMaskAllows) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_GE(io::usableCores(), 1u);
    EXPECT_LE(io::usableCores(), unsigned(CPU_COUNT(&set)));
}

} // namespace
