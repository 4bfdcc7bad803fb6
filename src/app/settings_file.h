#pragma once
// Settings that survive a restart: the input and output choices, the view settings, which panels
// are shown and the folders last used. Kept as "key = value" lines in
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

struct AppSettings {
    pipeline::ModelSettings input;
    bool writeMaterial = true;                  // cb_material
    bool animations = false;                    // cb_anim checked
    std::optional<platform::Color8> background; // absent: the renderer's own until the user picks one
    int ambient = 50;                           // sl_amb, 0..100
    bool grid = true;                           // cb_axis
    std::array<bool, 4> panelsShown{true, false, false, true};
    std::string lastOpenFolder, lastSaveFolder;
    bool operator==(const AppSettings&) const = default;
};

// The settings file's path from the environment; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string settingsPath();

// Reads what it can; every key it cannot read keeps its default.
AppSettings parseSettings(std::string_view text);
std::string formatSettings(const AppSettings& settings);

// Defaults when the file is missing or unreadable.
AppSettings loadSettingsFile(const std::string& path);
// Creates the folder and replaces the file atomically; false with the reason on failure.
bool saveSettingsFile(const std::string& path, const AppSettings& settings, std::string* reason = nullptr);

// From the panels, the renderer and Data, and back (after the panels are built).
AppSettings captureSettings(App& app, const Data& data);
void applySettings(App& app, Data& data, const AppSettings& settings);

} // namespace app
