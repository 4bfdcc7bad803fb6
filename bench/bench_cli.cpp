// The command line end to end on the generated 1M-face document, side by side with the yardstick
// of a memchr line count of the same file in the same run: medians of a few runs of each, their
// ratio, and the command's peak memory against the file size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "big_document.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Lines of the file, counted with memchr over 1 MiB reads.
size_t countLines(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<char> buffer(size_t(1) << 20);
    size_t lines = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        const char* p = buffer.data();
        const char* end = p + n;
        while (const void* q = std::memchr(p, '\n', size_t(end - p))) {
            ++lines;
            p = static_cast<const char*>(q) + 1;
        }
    }
    ::close(fd);
    return lines;
}

struct Run {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    long peakKiB = 0;
    int status = -1;
};

Run runCommand(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto start = Clock::now();
    pid_t pid;
    posix_spawn_file_actions_t quiet; // its warnings (a texture not found) are not the subject here
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) return run;
    run.seconds = seconds(start);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

int main() {
    const std::string document = bench::bigDocumentFile(1000000);
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path out = fs::temp_directory_path() / "varnholt-bench" / "cli-out.gpb";
    const int runs = std::max(1, std::atoi(std::getenv("BENCH_REPS") ? std::getenv("BENCH_REPS") : "3"));

    countLines(document); // the file in the page cache for both
    std::vector<double> yardstick, cli, cpu, peak;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        const size_t lines = countLines(document);
        yardstick.push_back(seconds(start));
        if (lines == 0) return 1;
        Run r = runCommand({(bin / "varnholt-cli").string(), "convert", "-o", out.string(), document});
        if (r.status != 0) {
            std::fprintf(stderr, "varnholt-cli convert failed (%d)\n", r.status);
            return 1;
        }
        cli.push_back(r.seconds);
        cpu.push_back(r.cpuSeconds);
        peak.push_back(double(r.peakKiB) * 1024.0);
    }
    const double fileBytes = double(fs::file_size(document));
    const double y = median(yardstick), c = median(cli);
    std::printf("cli convert, 1M faces (%.0f MB), medians of %d runs:\n", fileBytes / 1e6, runs);
    std::printf("  memchr line count  %8.3f s\n", y);
    std::printf("  varnholt-cli       %8.3f s wall, %.3f s cpu\n", c, median(cpu));
    std::printf("  ratio              %8.1f x   (target <= 12)\n", y > 0 ? c / y : 0.0);
    std::printf("  peak memory        %8.0f MB = %.2f x the file   (target <= 1.5)\n", median(peak) / 1e6,
                median(peak) / fileBytes);
    fs::remove(out);
    fs::remove(fs::path(out).replace_extension(".material"));
    return 0;
}
