#pragma once
// The three modal dialogs of the main scene (open a file, save a file, pick a colour) behind plain
// function slots, so tests answer them and the application plugs in the GTK versions.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One entry of a file type list: caption as shown, glob patterns ("*.mqo"; "*.*" means every file).
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

// Colour with 0-255 channels, as the colour dialog reports it.
struct Color8 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Each slot blocks until the user has answered; std::nullopt means cancelled (or no dialog could
// be shown). Returned paths are UTF-8 with "/" separators.
struct Dialogs {
    std::function<std::optional<std::string>(const std::string& title,
                                             const std::vector<FileFilter>& filters)>
        openFile;
    std::function<std::optional<std::string>(const std::string& title,
                                             const std::vector<FileFilter>& filters)>
        saveFile;
    std::function<std::optional<Color8>(const Color8& initial)> chooseColor;
};

// Initialises GTK once (safe to call again): user locale for text, "C" for numbers so no
// formatting or parsing in the program meets a decimal comma. Returns false without a display.
bool initGtk();

// GTK 3 implementations: native file choosers and the colour chooser, each run modally with
// gtk_dialog_run. Window roles "varnholt-open", "varnholt-save", "varnholt-color" name them for
// tools such as xdotool. The save dialog asks before replacing an existing file.
std::optional<std::string> gtkOpenFile(const std::string& title, const std::vector<FileFilter>& filters);
std::optional<std::string> gtkSaveFile(const std::string& title, const std::vector<FileFilter>& filters);
std::optional<Color8> gtkChooseColor(const Color8& initial);

// A Dialogs record whose slots call the GTK functions above.
Dialogs gtkDialogs();

} // namespace platform
