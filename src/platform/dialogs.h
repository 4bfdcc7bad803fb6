#pragma once
// The three modal dialogs of the main scene (open a file, save a file, pick a colour) behind plain
// function slots, so tests answer them and the application plugs in the GTK versions.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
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
    bool operator==(const Color8&) const = default;
};

// Where a file dialog starts: its folder ("" = the toolkit's choice) and, for a save, the name
// already typed in.
struct FileSuggestion {
    std::string folder;
    std::string name;
};

// A file dialog slot. It takes a function of (title, filters, suggestion), or of (title, filters)
// alone for answers that do not care where the dialog would start.
struct FileDialogSlot {
    using Function = std::function<std::optional<std::string>(
        const std::string& title, const std::vector<FileFilter>& filters, const FileSuggestion& suggestion)>;
    Function function;

    FileDialogSlot() = default;
    template <class F> FileDialogSlot(F f) { *this = std::move(f); }
    template <class F> FileDialogSlot& operator=(F f) {
        if constexpr (std::is_invocable_v<F&, const std::string&, const std::vector<FileFilter>&,
                                          const FileSuggestion&>)
            function = std::move(f);
        else
            function = [f = std::move(f)](const std::string& title, const std::vector<FileFilter>& filters,
                                          const FileSuggestion&) mutable { return f(title, filters); };
        return *this;
    }
    explicit operator bool() const { return bool(function); }
    std::optional<std::string> operator()(const std::string& title, const std::vector<FileFilter>& filters,
                                          const FileSuggestion& suggestion = {}) const {
        return function(title, filters, suggestion);
    }
};

// The question asked before a save replaces files that are there: every one of them named, and
// the answers replace all, keep the existing .material (when one is among them), or cancel. The
// caller gives every text.
enum class ReplaceChoice { replaceAll, keepMaterial, cancel };
struct ReplaceQuestion {
    std::string title;
    std::string text;               // above the list
    std::vector<std::string> files; // shown one a line
    std::string replaceAllCaption;
    std::string keepMaterialCaption; // "" when there is no .material to keep
    std::string cancelCaption;
};

// Each slot blocks until the user has answered; std::nullopt means cancelled (or no dialog could
// be shown). Returned paths are UTF-8 with "/" separators. An empty confirmReplace replaces.
struct Dialogs {
    FileDialogSlot openFile;
    FileDialogSlot saveFile;
    std::function<std::optional<Color8>(const Color8& initial)> chooseColor;
    std::function<ReplaceChoice(const ReplaceQuestion&)> confirmReplace;
};

// The texts of the GTK dialogs that their callers do not give each time, in the window's language
// (the application's catalogue): the colour chooser's title and the file choosers' buttons ("_"
// marks the access key). GTK's own words would follow the system locale instead.
struct DialogTexts {
    std::string colorTitle = "Background colour";
    std::string cancel = "_Cancel";
    std::string open = "_Open";
    std::string save = "_Save";
};

// Initialises GTK once (safe to call again): user locale for text, "C" for numbers so no
// formatting or parsing in the program meets a decimal comma. Returns false without a display.
bool initGtk();

// GTK 3 implementations: native file choosers and the colour chooser, each run
// modally with gtk_dialog_run. Patterns also match their upper-case form (*.MQO); "*.*" matches
// every file. Without a window manager
// the dialog is sized to fit and centred on the screen when it maps. The save dialog does not ask
// itself before replacing: the application asks about every file the save replaces at once.
// Driving them with xdotool (tests under xvfb-run): find the window with
// `xdotool search --onlyvisible --name 開く` (or --pid), `windowfocus --sync`, then in a file
// chooser ctrl+l, type the path, Return; in the colour chooser alt+s selects, Escape cancels.
// Window roles "varnholt-open", "varnholt-save", "varnholt-color" tell them apart.
std::optional<std::string> gtkOpenFile(const std::string& title, const std::vector<FileFilter>& filters,
                                       const FileSuggestion& suggestion = {}, const DialogTexts& texts = {});
std::optional<std::string> gtkSaveFile(const std::string& title, const std::vector<FileFilter>& filters,
                                       const FileSuggestion& suggestion = {}, const DialogTexts& texts = {});
std::optional<Color8> gtkChooseColor(const Color8& initial, const DialogTexts& texts = {});

// The replace question as a GTK message dialog (window role "varnholt-replace"); cancel when no
// dialog can be shown. With a driver (tests under an X server), once the dialog is drawn it is
// saved as a PNG at driver->screenshotPath and the button of driver->press is clicked.
struct ReplaceQuestionDriver {
    std::string screenshotPath;
    ReplaceChoice press = ReplaceChoice::cancel;
};
ReplaceChoice gtkConfirmReplace(const ReplaceQuestion& question,
                                const ReplaceQuestionDriver* driver = nullptr);

// A Dialogs record whose slots call the GTK functions above with texts.
Dialogs gtkDialogs(const DialogTexts& texts = {});

} // namespace platform
