/*
 * Works out a thread count from two kernel limits: the scheduler's affinity mask and the cgroup
 * CPU quotas. The quota text is read for the process's own cgroup and for each ancestor, and the
 * mask's count is lowered to the tightest of them. Reading the files is kept apart from the
 * arithmetic, which works on plain strings.
 */
#include "io/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

namespace io {

namespace {

unsigned allowedByAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of one.
    return std::max(1u, std::thread::hardware_concurrency());
}

// A file that cannot be opened gives an empty string, which coresWithinQuota passes over.
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The cpu.max texts of the process's cgroup (version 2) and of each cgroup above it.
std::vector<std::string> cpuMaxTexts() {
    std::ifstream in("/proc/self/cgroup");
    std::string line, path;
    while (std::getline(in, line))
        if (line.rfind("0::", 0) == 0) path = line.substr(3);
    std::vector<std::string> texts;
    // The path is appended to /sys/fs/cgroup, so a ".." in it would lead elsewhere.
    if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return texts;
    for (;;) {
        texts.push_back(firstLine("/sys/fs/cgroup" + path + (path == "/" ? "" : "/") + "cpu.max"));
        if (path == "/") break;
        const size_t cut = path.rfind('/');
        path = cut == 0 ? "/" : path.substr(0, cut);
    }
    return texts;
}

} // namespace

unsigned coresWithinQuota(unsigned allowed, const std::vector<std::string>& texts) {
    unsigned cores = std::max(1u, allowed);
    for (const std::string& text : texts) {
        std::istringstream fields(text);
        std::string quotaText, periodText;
        if (!(fields >> quotaText >> periodText) || quotaText == "max") continue;
        uint64_t quota = 0, period = 0;
        auto q = std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota);
        auto p = std::from_chars(periodText.data(), periodText.data() + periodText.size(), period);
        if (q.ec != std::errc() || p.ec != std::errc() || q.ptr != quotaText.data() + quotaText.size() ||
            p.ptr != periodText.data() + periodText.size() || quota == 0 || period == 0)
            continue;
        // For example "250000 100000" gives 349999 / 100000 = 3.
        const uint64_t whole = (quota + period - 1) / period; // a part of a CPU is one more thread
        // The minimum is taken in 64 bits, so a huge quota is not truncated by the cast.
        cores = static_cast<unsigned>(std::min<uint64_t>(cores, std::max<uint64_t>(1, whole)));
    }
    return cores;
}

unsigned usableCores() {
    // Later changes to the mask or quota are not seen.
    static const unsigned counted = coresWithinQuota(allowedByAffinity(), cpuMaxTexts());
    return counted;
}

} // namespace io
