// SIGINT, SIGTERM, SIGHUP and SIGQUIT during a conversion run: they are held back in every thread
// and collected by one watcher thread, so each job stops at its next safe point (a save abandons
// its temporaries or undoes its renames) instead of dying half way. When the run ends the signal
// is raised again with its default action, so the caller still sees the process end by it.
#pragma once

#include <atomic>
#include <csignal>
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

  private:
    void stopWatcher();

    sigset_t set_{};
    sigset_t previous_{};
    std::atomic<int> signal_{0};
    std::atomic<bool> done_{false};
    std::thread watcher_;
    bool restored_ = false;
};

} // namespace cli
