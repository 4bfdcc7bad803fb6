/*
 * Keeps one status line on stderr, erasing it before other text is written and drawing it again
 * afterwards. The public methods and the destructor take mutex_; clear() and redraw() rely on
 * their caller holding it, and locking again there would deadlock.
 */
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
    std::string line(1, '[');
    line += std::to_string(done_);
    line += '/';
    line += std::to_string(total_);
    line += "] ";
    line += current_;
    // Counted in bytes: a longer line keeps at most 97 plus the dots. If byte 97 is inside a UTF-8
    // character, the cut moves back to that character's first byte.
    if (line.size() > 100) {
        size_t cut = 97;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut; // whole characters
        line.resize(cut);
        line += "...";
    }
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

void Progress::printOut(const std::string& lines) {
    std::lock_guard lock(mutex_);
    clear();
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    redraw();
}

} // namespace cli
