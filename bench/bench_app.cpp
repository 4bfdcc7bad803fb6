// The application under SDL's offscreen driver with Mesa's software OpenGL, opening the generated
// 1M-face document: the longest interval between two frames while it opens, the frame rate while
// the turntable turns it, and the process memory before the open, after it and after Clear.
// Medians of a few open / turn / clear rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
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

} // namespace

int main(int, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const std::string document = bench::bigDocumentFile(1000000);
    const int rounds = std::max(1, std::atoi(std::getenv("BENCH_REPS") ? std::getenv("BENCH_REPS") : "3"));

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

    std::vector<double> longest, openSeconds, fps, before, loaded, cleared;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 5; ++i) app::runFrame(app);
        before.push_back(residentMB());

        // Open as a drop would; frames run until the model is shown and on the GPU.
        const double start = now();
        app::requestOpen(app, data, document);
        double last = now(), worst = 0.0;
        while (app::workBusy(data)) {
            if (!app::runFrame(app)) return 1;
            const double t = now();
            worst = std::max(worst, t - last);
            last = t;
        }
        openSeconds.push_back(now() - start);
        longest.push_back(worst);
        if (data.models.empty()) {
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

    std::printf("app, offscreen driver + software GL, 1M faces, medians of %d rounds:\n", rounds);
    std::printf("  open (until drawn)       %8.2f s\n", median(openSeconds));
    std::printf("  longest frame interval   %8.0f ms   (target <= ~100)\n", median(longest) * 1000);
    std::printf("  frame rate, turning      %8.1f fps  (target >= 10; %.1f fps with no model)\n", median(fps),
                emptyFps);
    std::printf("  memory before open       %8.0f MB\n", median(before));
    std::printf("  memory after load        %8.0f MB\n", median(loaded));
    std::printf("  memory after Clear       %8.0f MB   (%+.0f MB against before; target <= ~50)\n",
                median(cleared), median(cleared) - median(before));
    return 0;
}
