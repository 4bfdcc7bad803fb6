// Sharing a loop out among the cores, the one way every part of the program does it: the reader's
// lists, the conversion's objects and the command line's jobs.
#pragma once

#include <cstddef>
#include <functional>

namespace io {

struct Parallelism {
    // The most threads the loop runs on, the calling thread included; 0: one per core.
    unsigned threads = 0;
    // Run on `threads` threads even when the cores are already busy (the command line's -j N
    // asks for N jobs at once). Loops nested inside then find no core free and run on their own
    // thread, so nesting never starts more threads than the cores plus what was asked for.
    bool evenWhenBusy = false;
};

// The worker numbers a loop may pass to work: 0 to workerLimit(p) - 1.
unsigned workerLimit(const Parallelism& p);

// Calls work(i, worker) once for every i in [0, count), on the calling thread and on as many more
// as cores are free (a process-wide count, so loops nested in loops share the cores instead of
// multiplying threads). worker numbers the thread (0 is the caller), so work can keep scratch
// per worker. Items are handed out one at a time in order. When work throws, no further items
// start, and the first exception is thrown again here once every thread has stopped; a thread that
// cannot be started only makes the loop slower.
void parallelFor(size_t count, const std::function<void(size_t i, unsigned worker)>& work,
                 const Parallelism& p = {});

} // namespace io
