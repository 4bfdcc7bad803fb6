// The one parallel loop: every item once, failures passed on, and loops inside loops that start no
// threads of their own once the cores are taken.
#include "io/parallel_for.h"
#include "io/usable_cores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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
        std::atomic<bool> failing{false};
        io::parallelFor(
            10000,
            [&](size_t i, unsigned) {
                ++running;
                ++started;
                if (i == 10) {
                    failing = true;
                    --running;
                    throw failure;
                }
                // Items after the failing one start only once it runs, so the items left by then
                // are far more than the others can start before the loop stops.
                while (i > 10 && !failing) std::this_thread::yield();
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

// Counts arrivals and lets callers wait for a number of them, for at most a minute (far beyond
// what any machine needs; a thread that never comes fails the test instead of hanging it).
struct Arrivals {
    std::mutex lock;
    std::condition_variable changed;
    unsigned count = 0;
    void arrive() {
        std::lock_guard<std::mutex> guard(lock);
        ++count;
        changed.notify_all();
    }
    bool waitFor(unsigned n) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return count >= n; });
    }
};

TEST(ParallelFor, NestedLoopsRunOnTheirOwnThreadWhenTheCoresAreTaken) {
    // An outer loop that asks for more threads than there are cores (as -j does) leaves no core
    // free while its threads run, so every inner loop runs on the thread that called it. Each
    // outer item waits until all are running before its inner loop, and until every inner loop
    // is over before it ends: the cores its threads free at the end are not what is checked.
    const unsigned outerThreads = std::max(2u, io::usableCores()) + 1;
    std::mutex lock;
    std::set<unsigned> innerWorkers;
    std::atomic<int> innerItems{0};
    Arrivals started, finished;
    std::atomic<bool> allMet{true};
    io::parallelFor(
        outerThreads,
        [&](size_t, unsigned) {
            started.arrive();
            if (!started.waitFor(outerThreads)) allMet = false;
            io::parallelFor(50, [&](size_t, unsigned worker) {
                ++innerItems;
                std::lock_guard<std::mutex> guard(lock);
                innerWorkers.insert(worker);
            });
            finished.arrive();
            if (!finished.waitFor(outerThreads)) allMet = false;
        },
        io::Parallelism{outerThreads, true});
    ASSERT_TRUE(allMet) << "the outer loop's threads did not all run at once";
    EXPECT_EQ(innerItems, int(outerThreads * 50));
    EXPECT_EQ(innerWorkers, std::set<unsigned>{0});

    // Once it is over, the cores are free again for a loop of its own: item 0 waits for another
    // thread to take an item.
    if (io::usableCores() < 2) return;
    Arrivals helped;
    io::parallelFor(2, [&](size_t i, unsigned worker) {
        if (worker != 0) helped.arrive();
        if (i == 0 && worker == 0) helped.waitFor(1);
    });
    EXPECT_GE(helped.count, 1u) << "no other thread took an item";
}

} // namespace
