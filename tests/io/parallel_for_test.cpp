// The one parallel loop: every item once, failures passed on, and loops inside loops that start no
// threads of their own once the cores are taken.
#include "io/parallel_for.h"
#include "io/usable_cores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ParallelFor, EveryItemOnceOnWorkersWithinTheLimit) {
    for (unsigned threads : {0u, 1u, 3u, 8u}) {
        const io::Parallelism p{threads};
        std::vector<std::atomic<int>> seen(1000);
        std::atomic<unsigned> badWorker{0};
        io::parallelFor(
            seen.size(),
            [&](size_t i, unsigned worker) {
                ++seen[i];
                if (worker >= io::workerLimit(p)) ++badWorker;
            },
            p);
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << i << " threads " << threads;
        EXPECT_EQ(badWorker, 0u);
    }
    io::parallelFor(0, [](size_t, unsigned) { FAIL() << "no items, no calls"; });
}

TEST(ParallelFor, FirstFailureReachesTheCallerAfterEveryThreadStopped) {
    std::atomic<int> running{0}, started{0};
    auto loop = [&](auto failure) {
        io::parallelFor(
            10000,
            [&](size_t i, unsigned) {
                ++running;
                ++started;
                if (i == 10) {
                    --running;
                    throw failure;
                }
                // Slow enough that the failing item is always met long before the last one,
                // however the threads happen to be scheduled.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                --running;
            },
            io::Parallelism{4, true});
    };
    EXPECT_THROW(loop(std::bad_alloc()), std::bad_alloc);
    EXPECT_EQ(running, 0);     // nothing still running once the exception is here
    EXPECT_LT(started, 10000); // items after the failure were not started
    EXPECT_THROW(loop(std::runtime_error("x")), std::runtime_error);
}

TEST(ParallelFor, NestedLoopsRunOnTheirOwnThreadWhenTheCoresAreTaken) {
    // An outer loop that asks for more threads than there are cores (as -j does) leaves no core
    // free, so every inner loop runs on the thread that called it.
    const unsigned outerThreads = std::max(2u, io::usableCores()) + 1;
    std::mutex lock;
    std::set<unsigned> innerWorkers;
    std::atomic<int> innerItems{0};
    io::parallelFor(
        outerThreads * 4,
        [&](size_t, unsigned) {
            io::parallelFor(50, [&](size_t, unsigned worker) {
                ++innerItems;
                std::lock_guard<std::mutex> guard(lock);
                innerWorkers.insert(worker);
            });
        },
        io::Parallelism{outerThreads, true});
    EXPECT_EQ(innerItems, int(outerThreads * 4 * 50));
    EXPECT_EQ(innerWorkers, std::set<unsigned>{0});

    // Once it is over, the cores are free again for a loop of its own: item 0 waits for another
    // thread to take an item.
    if (io::usableCores() < 2) return;
    std::atomic<bool> helped{false};
    io::parallelFor(2, [&](size_t i, unsigned worker) {
        if (worker != 0) helped = true;
        for (int wait = 0; i == 0 && worker == 0 && !helped && wait < 5000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(helped);
}

} // namespace
