/*
 * Turns termination signals into an orderly end: a watcher thread collects them and ends the
 * process at once, or after the last open Commit. signal_ keeps the first one received, and
 * commitMutex_ makes the watcher and the commits agree on who ends the process.
 */
#include "cli/stop_signals.h"

#include <cstdlib>
#include <ctime>
#include <pthread.h>

namespace cli {

StopSignals::StopSignals() {
    // Blocking comes before the thread starts, so the watcher inherits the mask and sigtimedwait
    // can collect the signals instead of their default action running.
    sigemptyset(&set_);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set_, s);
    ::pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    watcher_ = std::thread([this] {
        const timespec wait = {0, 20 * 1000 * 1000}; // the run waits up to this long for it at the end
        while (!done_.load()) {
            int s = ::sigtimedwait(&set_, nullptr, &wait);
            if (s > 0) {
                // The lock is held while the process ends, so no new Commit can begin meanwhile.
                std::lock_guard<std::mutex> lock(commitMutex_);
                int none = 0;
                signal_.compare_exchange_strong(none, s);
                if (commits_ == 0) endProcess(signal_.load());
            }
        }
    });
}

void StopSignals::endProcess(int s) {
    // Delivered to this thread with its default action, which ends the whole process.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(s, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, s);
    ::raise(s);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    std::_Exit(128 + s); // not reached
}

StopSignals::Commit::Commit(StopSignals& stop) : stop_(stop) {
    std::lock_guard<std::mutex> lock(stop_.commitMutex_);
    ++stop_.commits_;
}

StopSignals::Commit::~Commit() {
    std::lock_guard<std::mutex> lock(stop_.commitMutex_);
    if (--stop_.commits_ == 0 && stop_.signal_.load() != 0 && !stop_.done_.load())
        stop_.endProcess(stop_.signal_.load());
}

void StopSignals::stopWatcher() {
    done_ = true;
    if (watcher_.joinable()) watcher_.join();
}

StopSignals::~StopSignals() {
    stopWatcher();
    if (!restored_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void StopSignals::reraise() {
    // The watcher is joined first, so signal_ can no longer change when it is read.
    stopWatcher();
    int s = signal_.load();
    if (s != 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(s, &dfl, nullptr);
        ::raise(s); // stays pending until the mask below lets it through
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    restored_ = true;
}

} // namespace cli
