// A one-line status on a terminal for long work: "[done/total] step name", redrawn in place and
// cleared at the end. Does nothing when stderr is not a terminal. Safe to use from several threads.
#pragma once

#include <mutex>
#include <string>

namespace cli {

class Progress {
  public:
    Progress(size_t total, bool enabled);
    ~Progress();

    void step(const std::string& what); // a job started a step
    void finished();                    // a job is done
    // Writes a block of lines to stderr without tearing the status line.
    void print(const std::string& lines);
    // Lines of what was done, on stdout (the bar stays on stderr).
    void printOut(const std::string& lines);

  private:
    void redraw();
    void clear();

    std::mutex mutex_;
    size_t total_;
    size_t done_ = 0;
    bool enabled_;
    std::string current_;
    bool shown_ = false;
};

} // namespace cli
