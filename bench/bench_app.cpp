// The application under SDL's offscreen driver (or X11 in Xvfb, as the benchmark script runs it)
// with Mesa's software OpenGL. Each start is a new
// process started as `make run` starts it, with the sample robot: the time to the first frame, to
// the robot on screen, and the CPU share of the idle window showing it for 5 s. Then, in this
// process, the generated 1M-face document: the longest interval between two frames while it
// opens, the frame rate while the turntable turns it, and the process memory before the open,
// after it and after Clear. Medians of a few runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "app/file_operations.h"
#include "app/main_scene.h"
#include "big_document.h"

namespace {

using Clock = std::chrono::steady_clock;

double now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double residentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The longest frame of an open: its phases, its number and when it ended (seconds after the open).
struct WorstFrame {
    platform::FramePhases phases;
    int frame = 0;
    double at = 0;
};

// "met" or by how much the value misses its goal (lower is better unless `atLeast`).
std::string goal(double value, double target, const char* unit, bool atLeast = false) {
    const bool met = atLeast ? value >= target : value <= target;
    if (met) return "met";
    char text[64];
    std::snprintf(text, sizeof text, "missed by %.0f %s (%.1fx)", std::fabs(value - target), unit,
                  atLeast ? target / std::max(value, 1e-9) : value / std::max(target, 1e-9));
    return text;
}

struct StartTimes {
    double window = -1, firstFrame = -1, robot = -1, idleCpuShare = -1;
};

// One start with the sample robot, as `make run` does: seconds from the start of the process to
// the first frame on screen and to the robot on screen (opened, uploaded and presented), then the
// process CPU time / wall time while the window shows it idle for 5 s.
StartTimes measureStart(const char* arg0, double processStart) {
    StartTimes t;
    app::App app;
    std::string robot = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";
    char* args[] = {const_cast<char*>(arg0), robot.data(), nullptr};
    if (!app::initApp(app, 2, args)) return t;
    t.window = double(app.platform.windowShownMicros) / 1e6 - processStart;
    if (std::getenv("BENCH_FRAMES"))
        std::fprintf(stderr, "initApp done at %.1f ms\n", (now() - processStart) * 1000);
    const double limit = now() + 30;
    while (now() < limit) {
        if (!app::runFrame(app)) return t;
        // The swap of the first frame (lastPresentMicros is taken just after it).
        if (t.firstFrame < 0 && app.platform.presentedFrames > 0)
            t.firstFrame = double(app.platform.lastPresentMicros) / 1e6 - processStart;
        app::Data* data = app.scenes->current() ? &app::appData(app) : nullptr;
        // Drawn whole: nothing left to upload and no further frame wanted for the still picture.
        if (data && data->model && !app::workBusy(*data) && app.renderer.deferredUploads() == 0 &&
            !app.platform.frameWanted) {
            app::runFrame(app); // presents the frame that drew it
            t.robot = now() - processStart;
            break;
        }
    }
    // Idle as the program runs: its own loop, waiting for events, once the outcome "shown" has
    // faded from the strip (that fade draws frames, as it should).
    for (int i = 0; i < 50 && app::nextStripChange(app::appData(app).outcomes, platform::nowMicros()) != 0;
         ++i)
        app::runLoop(app, platform::nowMicros() + 200000);
    const double wall0 = now(), cpu0 = cpuSeconds();
    const uint64_t framesBefore = app.platform.presentedFrames;
    app::runLoop(app, platform::nowMicros() + 5000000);
    if (std::getenv("BENCH_FRAMES"))
        std::fprintf(stderr, "idle frames %llu\n",
                     (unsigned long long)(app.platform.presentedFrames - framesBefore));
    t.idleCpuShare = (cpuSeconds() - cpu0) / (now() - wall0);
    app::shutdownApp(app);
    return t;
}

// Each start in a new process, so that nothing the first start loaded is warm in the next.
StartTimes startInChild(const char* arg0) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const StartTimes t = measureStart(arg0, double(platform::nowMicros()) / 1e6);
        [[maybe_unused]] ssize_t n = write(fds[1], &t, sizeof t);
        _exit(0);
    }
    close(fds[1]);
    StartTimes t;
    if (pid < 0 || read(fds[0], &t, sizeof t) != ssize_t(sizeof t)) t = {};
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return t;
}

} // namespace

int main(int, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // The settings of whoever runs the bench (a turning turntable, say) would change what it measures.
    char configDir[] = "/tmp/varnholt-bench-config-XXXXXX";
    if (mkdtemp(configDir)) setenv("XDG_CONFIG_HOME", configDir, 1);
    const int rounds = std::max(1, std::atoi(std::getenv("BENCH_REPS") ? std::getenv("BENCH_REPS") : "3"));

    std::vector<double> window, firstFrame, robot, idle;
    for (int round = 0; round < rounds; ++round) {
        const StartTimes t = startInChild(argv[0]);
        if (t.robot < 0) {
            std::fprintf(stderr, "the sample robot was not shown\n");
            return 1;
        }
        window.push_back(t.window);
        firstFrame.push_back(t.firstFrame);
        robot.push_back(t.robot);
        idle.push_back(t.idleCpuShare);
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::printf("app start with the sample robot, %s driver + software GL, medians of %d starts:\n", driver,
                rounds);
    std::printf("  start to window shown    %8.0f ms\n", median(window) * 1000);
    const double firstFrameAfterWindow = (median(firstFrame) - median(window)) * 1000;
    std::printf("  start to first frame     %8.0f ms   (target: window + ~200: %.0f ms after it, %s)\n",
                median(firstFrame) * 1000, firstFrameAfterWindow,
                goal(firstFrameAfterWindow, 200, "ms").c_str());
    std::printf("  start to robot on screen %8.0f ms   (target <= 1000: %s)\n", median(robot) * 1000,
                goal(median(robot) * 1000, 1000, "ms").c_str());
    std::printf("  idle CPU, robot shown    %8.1f %%    of a core over 5 s (target ~0, <= 1 %%: %s)\n",
                median(idle) * 100, goal(median(idle) * 100, 1, "%").c_str());
    std::fflush(stdout);

    const std::string document = bench::bigDocumentFile(1000000);

    app::App app;
    char* args[] = {argv[0], nullptr};
    if (!app::initApp(app, 1, args)) {
        std::fprintf(stderr, "cannot start the application: %s\n", app.platform.lastError.c_str());
        return 1;
    }
    const double limit = now() + 30;
    while (
        !(app.scenes->currentName() == "MainScene" && app.scenes->state() == platform::SceneState::active)) {
        if (now() > limit || !app::runFrame(app)) return 1;
    }
    app::Data& data = app::appData(app);

    // Yardstick: the frame rate of the same turning view with no model.
    auto turningFps = [&] {
        platform::setChecked(*data.guis[app::kPreviewPanel], "cb_rot", 0, true);
        app::runFrame(app);
        const int frames = 20;
        const double start = now();
        for (int i = 0; i < frames; ++i) app::runFrame(app);
        platform::setChecked(*data.guis[app::kPreviewPanel], "cb_rot", 0, false);
        return frames / (now() - start);
    };
    const double emptyFps = turningFps();

    std::vector<WorstFrame> worstFrames, busiestFrames;
    std::vector<double> openSeconds, fps, before, loaded, cleared;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 5; ++i) app::runFrame(app);
        before.push_back(residentMB());

        // Open as a drop would; frames run until the model is shown, on the GPU and its still
        // picture finished. Each frame's interval is present to present, with its phases.
        const double start = now();
        app::requestOpen(app, data, document);
        WorstFrame worst, busiest; // the longest frame, and the one whose thread worked most
        uint64_t presented = app.platform.presentedFrames;
        for (int frame = 0;; ++frame) {
            if (!app::runFrame(app)) return 1;
            if (app.platform.presentedFrames != presented) {
                presented = app.platform.presentedFrames;
                const platform::FramePhases& last = app.platform.timing.last;
                if (last.total() > worst.phases.total()) worst = {last, frame, now() - start};
                if (last.cpuMicros > busiest.phases.cpuMicros) busiest = {last, frame, now() - start};
            }
            if (!app::workBusy(data) && app.renderer.deferredUploads() == 0 && !app.platform.frameWanted) {
                app::runFrame(app); // presents the frame that drew it
                const platform::FramePhases& last = app.platform.timing.last;
                if (last.total() > worst.phases.total()) worst = {last, frame + 1, now() - start};
                break;
            }
        }
        openSeconds.push_back(now() - start);
        worstFrames.push_back(worst);
        busiestFrames.push_back(busiest);
        if (!data.model) {
            std::fprintf(stderr, "the document did not open\n");
            return 1;
        }
        loaded.push_back(residentMB());

        // The turntable turns the model: the view changes every frame.
        fps.push_back(turningFps());

        app::clearAll(app, data);
        for (int i = 0; i < 5; ++i) app::runFrame(app);
        cleared.push_back(residentMB());
    }
    app::shutdownApp(app);

    std::printf("app, %s driver + software GL, 1M faces, medians of %d rounds:\n", driver, rounds);
    std::printf("  open (until drawn)       %8.2f s\n", median(openSeconds));
    // The median round by its longest frame, with what that frame did.
    std::vector<WorstFrame> byLength = worstFrames;
    std::sort(byLength.begin(), byLength.end(),
              [](const WorstFrame& a, const WorstFrame& b) { return a.phases.total() < b.phases.total(); });
    const WorstFrame& worst = byLength[byLength.size() / 2];
    const double worstMs = double(worst.phases.total()) / 1000;
    std::printf("  longest frame interval   %8.0f ms   (target <= ~100: %s)\n", worstMs,
                goal(worstMs, 100, "ms").c_str());
    std::printf("    that frame (frame %d of the open, ending %.2f s after it): %s\n", worst.frame, worst.at,
                platform::describeFramePhases(worst.phases).c_str());
    // On a busy machine the intervals stretch with the waits for a core; the frame thread's own
    // CPU time does not (with LP_NUM_THREADS=0 the software GL draws on that thread too).
    std::sort(busiestFrames.begin(), busiestFrames.end(), [](const WorstFrame& a, const WorstFrame& b) {
        return a.phases.cpuMicros < b.phases.cpuMicros;
    });
    const WorstFrame& busiest = busiestFrames[busiestFrames.size() / 2];
    std::printf("    the frame whose thread used the most CPU (frame %d, ending %.2f s after the open): %s\n",
                busiest.frame, busiest.at, platform::describeFramePhases(busiest.phases).c_str());
    std::printf("    longest in each round:");
    for (const WorstFrame& w : worstFrames) std::printf(" %.0f ms", double(w.phases.total()) / 1000);
    std::printf("\n");
    std::printf("  frame rate, turning      %8.1f fps  (target >= 10: %s; %.1f fps with no model)\n",
                median(fps), goal(median(fps), 10, "fps", true).c_str(), emptyFps);
    std::printf("  memory before open       %8.0f MB\n", median(before));
    std::printf("  memory after load        %8.0f MB\n", median(loaded));
    const double kept = median(cleared) - median(before);
    std::printf("  memory after Clear       %8.0f MB   (%+.0f MB against before; target <= ~50: %s)\n",
                median(cleared), kept, goal(kept, 50, "MB").c_str());
    // The load the figures were taken under: other programs' use of the cores shows in every time.
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("  load average during the run: %.2f (1 min), %.2f (5 min) on %ld cores\n", load[0],
                    load[1], sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}
