#pragma once
// Settings that survive a restart: every choice the panels offer, which panels are shown and
// where, the window's size and place, and the folders last used. Kept as "key = value" lines in
// $XDG_CONFIG_HOME/varnholt/settings.conf (~/.config/varnholt/ without XDG_CONFIG_HOME), written
// atomically when the program ends. A missing file, or a line that cannot be read, means the
// defaults for what it would have set; it never stops the program.
#include "app/data.h"
#include "platform/dialogs.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct App;

struct WindowPoint {
    int x = 0, y = 0;
    bool operator==(const WindowPoint&) const = default;
};

struct AppSettings {
    // The panels' conversion choices: each row of pipeline::optionTable() with a settings key.
    pipeline::ConversionSettings conversion;
    bool animationsEnabled = false;             // cb_anim enabled (F1)
    std::optional<platform::Color8> background; // absent: the renderer's own until the user picks one
    int ambient = 50;                           // sl_amb, 0..100
    bool grid = true;                           // cb_axis
    bool wireframe = false;                     // cb_wire
    bool turntable = false;                     // cb_rot
    bool engineView = false;                    // cb_engine
    std::array<bool, 4> panelsShown{true, false, false, true};
    // Panels' top-left corners (absent: where buildPanels puts them), in a window of windowSize.
    std::array<std::optional<WindowPoint>, 4> panelPlaces;
    std::optional<WindowPoint> windowSize;     // x = width, y = height of the client area
    std::optional<WindowPoint> windowPosition; // on the desktop, where the system tells it
    std::string lastOpenFolder, lastSaveFolder;
    bool operator==(const AppSettings&) const = default;
};

// The window size a fresh start uses.
inline constexpr WindowPoint kDefaultWindowSize{800, 600};

// The settings file's path from the environment; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string settingsPath();

// Reads what it can; every key it cannot read keeps its default.
AppSettings parseSettings(std::string_view text);
std::string formatSettings(const AppSettings& settings);

// Defaults when the file is missing or unreadable.
AppSettings loadSettingsFile(const std::string& path);
// Creates the folder and replaces the file atomically; false with the reason on failure.
bool saveSettingsFile(const std::string& path, const AppSettings& settings, std::string* reason = nullptr);

// From the panels, the renderer, the window and Data, and back (after the panels are built; the
// window's size is set before, so that the panels are placed for it).
AppSettings captureSettings(App& app, const Data& data);
void applySettings(App& app, Data& data, const AppSettings& settings);

} // namespace app
