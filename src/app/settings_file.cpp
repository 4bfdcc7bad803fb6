/*
 * Carries the settings between a "key = value" text file, AppSettings and the running window. On
 * the way in, loadSettingsFile reads the text, parseSettings fills an AppSettings and
 * applySettings hands it to the widgets, the renderer and data; captureSettings, formatSettings
 * and saveSettingsFile go the other way. Keys of conversion choices come from the option table,
 * while the others are spelled out in both parser and writer and must agree. The small value
 * readers leave their result untouched when the text is bad, so a damaged line does not disturb
 * the other settings.
 */
#include "app/settings_file.h"

#include "app/app.h"
#include "app/background_color.h"
#include "app/panel_settings.h"
#include "io/atomic_file.h"
#include "io/file_read.h"
#include "io/hex_digits.h"
#include "pipeline/option_table.h"
#include "view/preview_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {

using namespace platform;

namespace {

// Both lists are indexed by panel number, in the order of data.guis. The strings are part of the
// file format: after renaming one, the value in an existing file is no longer found.
const char* const kPanelKeys[4] = {"show_main_panel", "show_input_panel", "show_preview_panel",
                                   "show_output_panel"};
const char* const kPlaceKeys[4] = {"main_panel_position", "input_panel_position", "preview_panel_position",
                                   "output_panel_position"};

// A carriage return is cut only at the end, which lets files with CRLF line ends parse like
// others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool readBool(std::string_view v, bool& out) {
    if (v == "yes" || v == "true" || v == "1") return out = true, true;
    if (v == "no" || v == "false" || v == "0") return out = false, true;
    return false;
}

// A conversion choice is kept as its value's name; one shown by a check box (and a flag) as yes or
// no, yes being a choice's first value.
bool keptAsYesNo(const pipeline::OptionRow& row) {
    return row.type == pipeline::OptionType::flag || row.widgetKind == pipeline::OptionWidget::checkBox;
}

// The result says whether the key belongs to a conversion choice, not whether its value was
// usable. A bad value also returns true, so that parseSettings does not go on to compare the key
// with its own names.
bool readConversionChoice(std::string_view key, std::string_view value, pipeline::ConversionSettings& out) {
    for (const pipeline::OptionRow& row : pipeline::optionTable()) {
        if (!row.settingsKey || key != row.settingsKey || !row.put) continue;
        std::string text(value);
        if (keptAsYesNo(row)) {
            bool yes = false;
            if (!readBool(value, yes)) return true;
            // The reverse of what conversionLines writes: yes stands for the choice's first value
            // and no for its second.
            if (row.type == pipeline::OptionType::choice)
                text = std::string(pipeline::optionValues(row).at(yes ? 0 : 1));
            else
                text = yes ? "yes" : "no";
        }
        std::string error;
        pipeline::setOption(row, text, out, error); // a value it does not take keeps the default
        return true;
    }
    return false;
}

std::string conversionLines(const pipeline::ConversionSettings& s) {
    std::string lines;
    for (const pipeline::OptionRow& row : pipeline::optionTable()) {
        if (!row.settingsKey || !row.get) continue;
        std::string value = row.get(s);
        // Only a choice needs translating into yes or no; a flag is written as its getter gives
        // it.
        if (keptAsYesNo(row) && row.type == pipeline::OptionType::choice)
            value = pipeline::choiceIndex(row, value) == 0 ? "yes" : "no";
        lines += std::string(row.settingsKey) + " = " + value + "\n";
    }
    return lines;
}

bool readColour(std::string_view v, std::optional<Color8>& out) {
    if (v.size() != 7 || v[0] != '#') return false;
    int c[6];
    for (int i = 0; i < 6; ++i)
        if ((c[i] = io::hexDigitValue(v[size_t(i) + 1])) < 0) return false;
    // Each pair of digits makes one byte: "#1a2b3c" gives 1 * 16 + 10 = 26, then 43 and 60. The
    // file holds no alpha, so it is set to opaque.
    out = {uint8_t(c[0] * 16 + c[1]), uint8_t(c[2] * 16 + c[3]), uint8_t(c[4] * 16 + c[5]), 255};
    return true;
}

bool readPercent(std::string_view v, int& out) {
    // Three digits at most keep n below 1000, so it cannot overflow. "007" reads as 7, while "101"
    // is refused by the range check at the end.
    if (v.empty() || v.size() > 3) return false;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > 100) return false;
    out = n;
    return true;
}

// Takes the number off the front of v and leaves the rest there, which is how readPoint reads two
// in a row. On failure v may already be shortened, but out is unchanged.
bool readInt(std::string_view& v, int low, int high, int& out) {
    v = trim(v);
    bool negative = !v.empty() && v.front() == '-';
    if (negative) v.remove_prefix(1);
    if (v.empty() || v.front() < '0' || v.front() > '9') return false;
    long n = 0;
    while (!v.empty() && v.front() >= '0' && v.front() <= '9') {
        n = n * 10 + (v.front() - '0');
        // Checked after each digit, so n never grows past 10000009 and a long run of digits cannot
        // overflow.
        if (n > 1000000) return false;
        v.remove_prefix(1);
    }
    if (negative) n = -n;
    if (n < low || n > high) return false;
    out = int(n);
    return true;
}

// "x y", each within [low, high].
bool readPoint(std::string_view v, int low, int high, std::optional<WindowPoint>& out) {
    WindowPoint p;
    // From "800 600" the first call leaves " 600" and the second leaves nothing. Without the test
    // for a blank, "800-5" would pass as 800 and -5; the emptiness test after the second number
    // refuses "800 600 1".
    if (!readInt(v, low, high, p.x) || v.empty() || (v.front() != ' ' && v.front() != '\t')) return false;
    if (!readInt(v, low, high, p.y) || !v.empty()) return false;
    out = p;
    return true;
}

// Window sizes and places; far beyond any desktop is not one.
constexpr int kMinWindowSide = 200, kMaxCoordinate = 32000;

// A folder is kept only when it is an absolute path without control characters.
bool readFolder(std::string_view v, std::string& out) {
    if (v.empty() || v.front() != '/') return false;
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f) return false;
    out = std::string(v);
    return true;
}

const char* yesNo(bool b) {
    return b ? "yes" : "no";
}

} // namespace

std::string settingsPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/varnholt/settings.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/varnholt/settings.conf";
    // An empty path means there is nowhere to keep settings: loading then gives the defaults, and
    // saving fails with a reason.
    return "";
}

// Starts from the defaults of AppSettings, so a missing key keeps its default. Lines without "="
// and unknown keys are passed over, and since the file is written anew from AppSettings, they do
// not survive the next save.
AppSettings parseSettings(std::string_view text) {
    AppSettings s;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // On a last line without a newline, end is npos and end + 1 would wrap to 0; nothing would
        // be removed and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        // Only the first "=" separates key from value, so a folder such as /a=b is read whole.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        AppSettings& o = s;
        if (readConversionChoice(key, value, o.conversion)) continue;
        if (key == "animations_enabled")
            readBool(value, o.animationsEnabled);
        else if (key == "wireframe")
            readBool(value, o.wireframe);
        else if (key == "turntable")
            readBool(value, o.turntable);
        else if (key == "engine_view")
            readBool(value, o.engineView);
        else if (key == "window_size")
            readPoint(value, kMinWindowSide, kMaxCoordinate, o.windowSize);
        else if (key == "window_position")
            readPoint(value, -kMaxCoordinate, kMaxCoordinate, o.windowPosition);
        else if (key == "background")
            readColour(value, o.background);
        else if (key == "ambient")
            readPercent(value, o.ambient);
        else if (key == "grid")
            readBool(value, o.grid);
        else if (key == "last_open_folder")
            readFolder(value, o.lastOpenFolder);
        else if (key == "last_save_folder")
            readFolder(value, o.lastSaveFolder);
        else
            for (int i = 0; i < 4; ++i) {
                if (key == kPanelKeys[i]) readBool(value, o.panelsShown[size_t(i)]);
                if (key == kPlaceKeys[i])
                    readPoint(value, -kMaxCoordinate, kMaxCoordinate, o.panelPlaces[size_t(i)]);
            }
    }
    return s;
}

std::string formatSettings(const AppSettings& s) {
    std::ostringstream out;
    // Room for "#", six hex digits and the terminating zero.
    char colour[8] = "";
    if (s.background)
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", s.background->r, s.background->g,
                      s.background->b);
    out << "# Varnholt settings, rewritten when the program ends.\n"
        << conversionLines(s.conversion) << "animations_enabled = " << yesNo(s.animationsEnabled) << "\n"
        << (s.background ? std::string("background = ") + colour + "\n" : std::string())
        << "ambient = " << std::clamp(s.ambient, 0, 100) << "\n"
        << "grid = " << yesNo(s.grid) << "\n"
        << "wireframe = " << yesNo(s.wireframe) << "\n"
        << "turntable = " << yesNo(s.turntable) << "\n"
        << "engine_view = " << yesNo(s.engineView) << "\n";
    for (int i = 0; i < 4; ++i) out << kPanelKeys[i] << " = " << yesNo(s.panelsShown[size_t(i)]) << "\n";
    // Applies the same limits as readPoint does when loading, so a point that would be refused
    // then is not written at all. low is 200 for the window size and -32000 for places.
    auto point = [&out](const char* key, const std::optional<WindowPoint>& p, int low) {
        if (p && p->x >= low && p->y >= low && p->x <= kMaxCoordinate && p->y <= kMaxCoordinate)
            out << key << " = " << p->x << " " << p->y << "\n";
    };
    for (int i = 0; i < 4; ++i) point(kPlaceKeys[i], s.panelPlaces[size_t(i)], -kMaxCoordinate);
    point("window_size", s.windowSize, kMinWindowSide);
    point("window_position", s.windowPosition, -kMaxCoordinate);
    std::string folder;
    // readFolder serves as a filter here. A folder name may contain a newline, and written as it
    // is, the part after it would be read back as a settings line of its own.
    if (readFolder(s.lastOpenFolder, folder)) out << "last_open_folder = " << folder << "\n";
    if (readFolder(s.lastSaveFolder, folder)) out << "last_save_folder = " << folder << "\n";
    return out.str();
}

AppSettings loadSettingsFile(const std::string& path) {
    if (path.empty()) return {};
    // A settings file is a few hundred bytes; anything far bigger is not one. Only a regular file
    // is read: a named pipe in its place would otherwise hold the window before it appears.
    io::ReadLimits limits;
    limits.maxBytes = 64 * 1024;
    io::FileBytes file = io::readWholeFile(path, limits);
    // A file that is missing, too big or unreadable gives the defaults, with no sign to the caller
    // of which it was.
    if (!file.ok()) return {};
    return parseSettings(file.bytes);
}

bool saveSettingsFile(const std::string& path, const AppSettings& settings, std::string* reason) {
    if (path.empty()) {
        if (reason) *reason = "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        if (reason) *reason = ec.message();
        return false;
    }
    io::WriteResult written = io::writeFileAtomic(path, formatSettings(settings));
    if (!written.ok && reason) *reason = written.reason;
    return written.ok;
}

AppSettings captureSettings(App& app, const Data& data) {
    AppSettings s;
    // The code below indexes all four panels, so before they are built only the defaults can be
    // returned.
    if (data.guis.size() < 4) return s;
    // Disabled widgets are read as well, so the tick of a greyed-out box is remembered; a save
    // goes through readOutputSettings, which counts such a box as its default.
    s.conversion = readPanelSettings(data, false);
    s.background = backgroundColor8(app.renderer);
    if (const Widget* w = findWidget(*data.guis[kPreviewPanel], "sl_amb"))
        s.ambient = std::clamp(int(std::lround(w->value)), 0, 100);
    s.grid = itemChecked(*data.guis[kPreviewPanel], "cb_axis");
    s.animationsEnabled = isEnabled(*data.guis[kOutputPanel], "cb_anim");
    s.wireframe = itemChecked(*data.guis[kPreviewPanel], "cb_wire");
    s.turntable = itemChecked(*data.guis[kPreviewPanel], "cb_rot");
    s.engineView = itemChecked(*data.guis[kPreviewPanel], "cb_engine");
    s.panelsShown = data.panelShown;
    for (size_t i = 0; i < 4; ++i)
        s.panelPlaces[i] = WindowPoint{int(std::lround(data.guis[i]->x)), int(std::lround(data.guis[i]->y))};
    Platform& p = app.platform;
    // Without a usable client size windowSize stays unset, and applySettings then measures the
    // panel places against kDefaultWindowSize.
    if (clientWidth(p) > 0 && clientHeight(p) > 0)
        s.windowSize = WindowPoint{clientWidth(p), clientHeight(p)};
    // The position is stored only when the platform reports one; otherwise the line is left out of
    // the file.
    if (WindowPoint at; windowPosition(p, at.x, at.y)) s.windowPosition = at;
    s.lastOpenFolder = data.lastOpenFolder;
    s.lastSaveFolder = data.lastSaveFolder;
    return s;
}

// Expects the four panels to exist and does nothing before that. The window itself is not resized
// or moved here: windowSize only serves as the reference for the panel places, and windowPosition
// is not used.
void applySettings(App& app, Data& data, const AppSettings& s) {
    if (data.guis.size() < 4) return;
    showPanelSettings(data, s.conversion, false);
    // Brought in line with the model choices the widgets have just been given.
    data.shownSettings = s.conversion.model;
    if (s.background) applyBackground(*s.background, app.renderer);
    if (Widget* w = findWidget(*data.guis[kPreviewPanel], "sl_amb")) w->value = s.ambient;
    // The call sets the renderer's ambient light and also returns the text for the label, so
    // slider, label and picture agree.
    setText(*data.guis[kPreviewPanel], "tx_amb", view::applyAmbientSlider(s.ambient, app.renderer));
    setChecked(*data.guis[kPreviewPanel], "cb_axis", 0, s.grid);
    setEnabled(*data.guis[kOutputPanel], "cb_anim", s.animationsEnabled);
    setChecked(*data.guis[kPreviewPanel], "cb_wire", 0, s.wireframe);
    // Setting a check mark does not report a change, so the renderer has to be told separately,
    // here and for the engine view below.
    applyWireframe(s.wireframe, app.renderer);
    setChecked(*data.guis[kPreviewPanel], "cb_rot", 0, s.turntable);
    setChecked(*data.guis[kPreviewPanel], "cb_engine", 0, s.engineView);
    applyEngineView(s.engineView, app.renderer);
    data.panelShown = s.panelsShown;
    // A panel goes where it was, keeping its distance to the nearest corner of the window it was
    // placed in: a window of another size moves it as a resize would.
    const WindowPoint placedIn = s.windowSize.value_or(kDefaultWindowSize);
    for (size_t i = 0; i < 4; ++i) {
        // A panel without a stored place stays where buildPanels put it.
        if (!s.panelPlaces[i]) continue;
        Panel& panel = *data.guis[i];
        const Rect r = panelRect(app.platform, panel);
        // The move has to come first: anchorPanel is given the panel's size and the old window's
        // size but no position, so the panel must already stand at its stored place.
        movePanel(panel, float(s.panelPlaces[i]->x), float(s.panelPlaces[i]->y));
        anchorPanel(panel, r.w, r.h, float(placedIn.x), float(placedIn.y));
    }
    data.lastOpenFolder = s.lastOpenFolder;
    data.lastSaveFolder = s.lastSaveFolder;
}

} // namespace app
