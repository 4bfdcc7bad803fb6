// SIGINT, SIGTERM, SIGHUP and SIGQUIT during a conversion run: they are held back in every thread
// and collected by one watcher thread. Outside a save the watcher ends the process by the signal
// at once, wherever the run is (reading, converting, waiting on a slow disk): nothing there needs
// undoing. While a save runs (a Commit lives), the save stops at its next safe point instead (it
// abandons its temporaries or undoes its renames), and the process ends by the signal when the
// last save has finished, so the caller still sees it end by that signal.
#pragma once

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

namespace cli {

class StopSignals {
  public:
    // Must be created before any worker thread, which then inherits the held-back signals.
    StopSignals();
    ~StopSignals(); // restores the signal mask; see reraise()
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const { return signal_.load() != 0; }
    // Ends the watcher, restores the mask, and ends the process by the signal when one came.
    void reraise();

    // Marks a save in progress for its lifetime: a signal then waits for it.
    class Commit {
      public:
        explicit Commit(StopSignals& stop);
        ~Commit();
        Commit(const Commit&) = delete;
        Commit& operator=(const Commit&) = delete;

      private:
        StopSignals& stop_;
    };

  private:
    void stopWatcher();
    [[noreturn]] void endProcess(int signal);

    sigset_t set_{};
    sigset_t previous_{};
    std::atomic<int> signal_{0};
    std::atomic<bool> done_{false};
    std::mutex commitMutex_;
    int commits_ = 0; // saves in progress, under commitMutex_
    std::thread watcher_;
    bool restored_ = false;
};

} // namespace cli
