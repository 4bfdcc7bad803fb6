// Another writer of a file that is being read, as an editor that saves in place is: on a thread of
// its own it goes through a table of steps (write new bytes over the old ones, cut the file to a
// size, write it anew from empty), pausing after each as long as the step says, round after round
// until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testrewrite {

struct Step {
    enum Kind { overwrite, truncate, writeAnew } kind = overwrite;
    std::string bytes; // overwrite, writeAnew: what is written at the start
    size_t size = 0;   // truncate: the size cut to
    std::chrono::microseconds pause{0};
};

class Rewriter {
  public:
    Rewriter(std::string path, std::vector<Step> steps) : path_(std::move(path)), steps_(std::move(steps)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Rewriter() {
        stop_ = true;
        thread_.join();
    }
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

    // Rounds through the whole table so far.
    unsigned rounds() const { return rounds_; }

  private:
    static void writeAll(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (n <= 0) return;
            done += size_t(n);
        }
    }

    void run() {
        while (!stop_) {
            for (const Step& step : steps_) {
                if (stop_) return;
                const int flags = O_WRONLY | O_CLOEXEC | (step.kind == Step::writeAnew ? O_TRUNC : 0);
                const int fd = ::open(path_.c_str(), flags);
                if (fd >= 0) {
                    if (step.kind == Step::truncate) {
                        const bool cut = ::ftruncate(fd, off_t(step.size)) == 0;
                        (void)cut; // a step that fails is only a round with one change less
                    } else {
                        writeAll(fd, step.bytes);
                    }
                    ::close(fd);
                }
                if (step.pause.count() > 0) std::this_thread::sleep_for(step.pause);
            }
            ++rounds_;
        }
    }

    std::string path_;
    std::vector<Step> steps_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> rounds_{0};
    std::thread thread_;
};

} // namespace testrewrite
