#include "app/startup.h"

#include "app/panels.h"
#include "app/ui_text.h"

namespace app {

using namespace platform;

void registerAppFonts(Platform& p) {
    const std::string face = fontFileForTypeface("M+ 1p black");
    registerFont(p.fonts, "Medium", 32, face);
    setFontOutline(p.fonts, "Medium", {0, 0, 0, 255}, {255, 255, 255, 255}, 2.0f);
    registerFont(p.fonts, "Small", 16, face);
    setFontOutline(p.fonts, "Small", {0, 0, 0, 255}, {255, 255, 255, 255}, 1.0f);
}

void Startup::onEnter() {
    Platform& p = app_.platform;
    registerAppFonts(p);

    setWindowTitle(p, kWindowTitle);
    setWindowResizable(p, true);
    const WindowPoint size = app_.settings.windowSize.value_or(kDefaultWindowSize);
    setClientSize(p, size.x, size.y);
    acceptDroppedFiles(p, true);

    buildPanels(p, *data, [this](double v) {
        float a = float(v);
        app_.renderer.setAmbientLight({a, a, a, 1.0f});
    });
    // What the user set last time, over the defaults the panels were built with.
    applySettings(app_, *data, app_.settings);
}

void Startup::onUpdate() {
    // At once: the main scene's first frame follows this one.
    manager->changeScene("MainScene", 0);
}

void Startup::onDraw() {}

} // namespace app
