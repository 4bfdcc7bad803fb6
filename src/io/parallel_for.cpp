#include "io/parallel_for.h"

#include "io/usable_cores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace io {

namespace {

unsigned cores() {
    return usableCores();
}

// Threads started by parallelFor and still running, across the whole process. This one counter is
// shared on purpose: it is what keeps a loop inside a loop from starting threads of its own when
// the outer loop already keeps every core busy.
std::atomic<int> helpersRunning{0};

// Takes up to wanted helper slots from those the cores leave free; returns how many it got.
unsigned claimHelpers(unsigned wanted, bool evenWhenBusy) {
    if (evenWhenBusy) {
        helpersRunning += static_cast<int>(wanted);
        return wanted;
    }
    const int limit = static_cast<int>(cores()) - 1;
    int running = helpersRunning.load();
    for (;;) {
        const int take = std::min(static_cast<int>(wanted), limit - running);
        if (take <= 0) return 0;
        if (helpersRunning.compare_exchange_weak(running, running + take)) return static_cast<unsigned>(take);
    }
}

} // namespace

unsigned workerLimit(const Parallelism& p) {
    return std::max(1u, p.threads ? p.threads : cores());
}

void parallelFor(size_t count, const std::function<void(size_t, unsigned)>& work, const Parallelism& p) {
    if (count == 0) return;
    const unsigned wanted = static_cast<unsigned>(std::min<size_t>(workerLimit(p), count)) - 1;
    const unsigned helpers = wanted ? claimHelpers(wanted, p.evenWhenBusy) : 0;

    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto run = [&](unsigned worker) {
        try {
            for (size_t i; (i = next.fetch_add(1)) < count;) work(i, worker);
        } catch (...) {
            next = count; // the others stop after their current item
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    unsigned started = 0;
    try {
        threads.reserve(helpers);
        for (; started < helpers; ++started) threads.emplace_back(run, started + 1);
    } catch (...) {
        // No more threads (or no memory for their list): the ones running and this one go on.
    }
    helpersRunning -= static_cast<int>(helpers - started);
    run(0);
    for (std::thread& t : threads) {
        t.join();
        --helpersRunning;
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace io
