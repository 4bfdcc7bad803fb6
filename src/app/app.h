// The application: the platform, the scene manager with the shared Data, and the frame loop.
// Tests drive it one frame at a time with runFrame.
#pragma once

#include "app/data.h"
#include "app/settings_file.h"
#include "convert/converted_model.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "platform/scene_manager.h"
#include "platform/shell.h"
#include "platform/still_picture.h"
#include "view/renderer3d.h"

#include <memory>
#include <string>
#include <vector>

namespace app {

struct App {
    platform::Platform platform;
    std::unique_ptr<platform::SceneManager<Data>> scenes;
    std::string executableDir;             // folder of the executable, ending in "/"
    std::vector<std::string> startupFiles; // opened by the main scene's first update, as if dropped
    view::Renderer3D renderer;             // 3D state: camera, lights, background, rasterizer
    platform::StillPicture still;          // the still 3D picture, kept while nothing moves
    platform::Dialogs dialogs;             // GTK dialogs; tests put their answers in
    platform::Spawner spawn = platform::spawnProcess; // starts xdg-open for the help file
    convert::TextureLoader loadTexture;               // decodes model textures (SDL2_image)
    std::string settingsPath; // the settings file, read at start and written at the end ("" = none)
    AppSettings settings;     // as read at start; applied once the panels exist
};

// Creates the window and the scene manager with "Startup" and "MainScene" registered.
bool initApp(App& app, int argc, char** argv);
// One pass of the loop: platform update, scene update, scene draw. False when the loop ends.
bool runFrame(App& app);
// Runs frames as the program does: waiting in the event queue while nothing changes (see
// platform::requestFrame), until the window closes (false) or untilMicros (nowMicros() time,
// 0 = no limit) has passed (true).
bool runLoop(App& app, uint64_t untilMicros = 0);
// Destroys the scenes and Data, then the window.
void shutdownApp(App& app);

// The entry: init, loop until the window closes, shut down. Returns the process exit status.
int Main(int argc, char** argv);

// Access for the scenes.
Data& appData(App& app);

} // namespace app
