#include "app/app.h"

#include "app/command_line.h"
#include "app/dialog_texts.h"
#include "app/main_scene.h"
#include "app/startup.h"
#include "app/ui_text.h"
#include "io/data_files.h"
#include "pipeline/option_table.h"
#include "platform/image_loader.h"

#include <SDL2/SDL_video.h>
#include <varnholt_version.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>

namespace app {

using namespace platform;

bool initApp(App& app, int argc, char** argv) {
    if (app.executableDir.empty()) app.executableDir = io::executableDir();
    if (app.language.empty())
        app.language = chooseLanguage([](const char* name) -> const char* { return std::getenv(name); });
    std::string catalogueProblem;
    app.texts = std::make_shared<const MessageCatalogue>(
        loadCatalogue(app.executableDir, app.language, &catalogueProblem));
    // Without its catalogue the window shows its texts as written (Japanese).
    if (!catalogueProblem.empty())
        std::fprintf(stderr, "varnholt: texts shown untranslated: %s\n", catalogueProblem.c_str());
    if (argc > 1) app.startupFiles = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc)).files;
    app.settingsPath = settingsPath();
    app.settings = loadSettingsFile(app.settingsPath);
    const WindowPoint size = app.settings.windowSize.value_or(kDefaultWindowSize);
    // A kept size the window system cannot make must not keep the window from opening every time:
    // the default size is tried then, and the next exit keeps the size the window had.
    bool created = initPlatform(app.platform, "Varnholt", size.x, size.y);
    if (!created && app.settings.windowSize) {
        std::fprintf(stderr, "varnholt: the kept window size %dx%d could not be made (%s); using %dx%d\n",
                     size.x, size.y, app.platform.lastError.c_str(), kDefaultWindowSize.x,
                     kDefaultWindowSize.y);
        app.settings.windowSize.reset();
        created = initPlatform(app.platform, "Varnholt", kDefaultWindowSize.x, kDefaultWindowSize.y);
    }
    if (!created) return false;
    if (app.settings.windowPosition)
        placeWindow(app.platform, app.settings.windowPosition->x, app.settings.windowPosition->y);
    // The atlas holds every text of both catalogues, so a text never waits for its glyphs.
    for (const char* text : kAllUiTexts) noteCharacters(app.platform.fonts, text);
    for (const pipeline::OptionRow& row : pipeline::optionTable())
        for (const char* caption : row.captions) noteCharacters(app.platform.fonts, caption);
    for (const std::string& text : catalogueTexts(app.executableDir))
        noteCharacters(app.platform.fonts, text);
    // Bake the atlas once before the first frame (Startup registers the same fonts again), so
    // the fade-in is not held up by a rebuild.
    registerAppFonts(app.platform);
    rebuildFontAtlas(app.platform.fonts);
    std::string glError;
    if (!app.renderer.init(&glError))
        std::fprintf(stderr, "varnholt: 3D preview unavailable: %s\n", glError.c_str());
    // A big model goes up to the GPU over several frames rather than stalling one: software GL
    // copies into fresh pages at 50-200 MB/s, so 4 MB a frame keeps each frame short.
    app.renderer.setUploadBudget(size_t(4) << 20);
    app.dialogs = gtkDialogs(gtkDialogTexts(*app.texts));
    app.loadTexture = loadTextureImage;

    auto data = std::make_shared<Data>();
    Platform* p = &app.platform;
    app.scenes = std::make_unique<SceneManager<Data>>(
        data, [] { return nowMillis(); }, [p](double alpha) { fillWindow(*p, color8(0, 0, 0, alpha)); });
    // No fades at start: the first frame shows the window as it is at once.
    app.scenes->setFirstFadeMs(0);
    app.scenes->add("Startup", [&app] { return std::make_unique<Startup>(app); });
    app.scenes->add("MainScene", [&app] { return std::make_unique<MainScene>(app); });
    return true;
}

bool runFrame(App& app) {
    if (!update(app.platform)) return false;
    // What a frame does inline (a small open, a settings change's re-conversion, an upload) can
    // run out of memory on a hostile file: that frame's work is lost and said so, the window stays.
    try {
        app.renderer.beginFrame(clientWidth(app.platform), clientHeight(app.platform));
        if (!app.scenes->update()) return false;
        markPhase(app.platform.timing, FramePhase::update, nowMicros());
        app.scenes->draw();
        markPhase(app.platform.timing, FramePhase::draw, nowMicros());
        movePhaseTime(app.platform.timing, FramePhase::draw, FramePhase::uploads,
                      app.renderer.uploadMicros());
        if (app.scenes->state() != SceneState::active) requestFrame(app.platform); // a fade runs
    } catch (const std::exception& e) {
        const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        std::fprintf(stderr, "varnholt: %s\n", memory ? "out of memory" : e.what());
        if (app.scenes) postMessage(app, app.scenes->data(), kMsgFailed);
    }
    return true;
}

bool runLoop(App& app, uint64_t untilMicros) {
    Platform& p = app.platform;
    p.waitWhenIdle = true;
    p.waitLimitMicros = untilMicros;
    bool running = true;
    while (running && (untilMicros == 0 || nowMicros() < untilMicros)) running = runFrame(app);
    p.waitWhenIdle = false;
    p.waitLimitMicros = 0;
    return running;
}

void shutdownApp(App& app) {
    if (app.scenes && app.scenes->data().guis.size() == 4) {
        std::string reason;
        if (!saveSettingsFile(app.settingsPath, captureSettings(app, app.scenes->data()), &reason))
            std::fprintf(stderr, "varnholt: settings not saved: %s\n", reason.c_str());
    }
    app.scenes.reset();
    releaseStillPicture(app.still); // while the GL context still exists
    app.renderer.releaseGl();
    if (app.platform.window) shutdownPlatform(app.platform);
}

Data& appData(App& app) {
    return app.scenes->data();
}

int Main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                                                       : std::vector<std::string>());
    switch (line.action) {
    case CommandLine::Action::help:
        std::fputs(appUsage().c_str(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::printf("varnholt %s\n", kVarnholtVersion);
        return 0;
    case CommandLine::Action::usageError:
        std::fprintf(stderr, "varnholt: %s\n%s", line.error.c_str(), appUsage().c_str());
        return 2;
    case CommandLine::Action::run:
        break;
    }
    const auto env = [](const char* name) -> const char* { return std::getenv(name); };
    if (std::string why = missingDisplayReason(env); !why.empty()) {
        std::fprintf(stderr, "varnholt: %s\n", why.c_str());
        return 1;
    }
    App app;
    if (!initApp(app, argc, argv)) {
        std::fprintf(stderr, "varnholt: cannot start: %s\n", app.platform.lastError.c_str());
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::string why = invisibleDriverReason(driver ? driver : "", env); !why.empty()) {
        std::fprintf(stderr, "varnholt: %s\n", why.c_str());
        shutdownApp(app);
        return 1;
    }
    runLoop(app);
    shutdownApp(app);
    return 0;
}

} // namespace app
