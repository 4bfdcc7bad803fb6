#include "cli/progress.h"

#include <cstdio>

namespace cli {

Progress::Progress(size_t total, bool enabled) : total_(total), enabled_(enabled) {}

Progress::~Progress() {
    std::lock_guard lock(mutex_);
    clear();
}

void Progress::clear() {
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}

void Progress::redraw() {
    if (!enabled_) return;
    std::string line = "[" + std::to_string(done_) + "/" + std::to_string(total_) + "] " + current_;
    if (line.size() > 100) line = line.substr(0, 97) + "...";
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::step(const std::string& what) {
    std::lock_guard lock(mutex_);
    current_ = what;
    redraw();
}

void Progress::finished() {
    std::lock_guard lock(mutex_);
    ++done_;
    redraw();
}

void Progress::print(const std::string& lines) {
    std::lock_guard lock(mutex_);
    clear();
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
    redraw();
}

} // namespace cli
