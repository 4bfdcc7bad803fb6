#include "app/command_line.h"

namespace app {

const char* const kAppUsage =
    "usage: varnholt [FILE...]\n"
    "       varnholt -- FILE...   (file names that start with '-')\n"
    "\n"
    "Opens a window that converts Metasequoia models (.mqo, .mqoz) into gameplay3d bundles (.gpb)\n"
    "and previews them. The FILEs are opened at start, in order, as if dropped on the window; a\n"
    ".gpb file is listed. Press F1 in the window for help.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when it could not be opened, 2 on a usage error.\n";

CommandLine parseCommandLine(const std::vector<std::string>& words) {
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& w : words) {
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            line.files.push_back(w);
        } else if (w == "--") {
            optionsEnded = true;
        } else if (w == "-h" || w == "--help") {
            line.action = CommandLine::Action::help;
            return line;
        } else if (w == "-V" || w == "--version") {
            line.action = CommandLine::Action::version;
            return line;
        } else {
            line.action = CommandLine::Action::usageError;
            line.error = "unknown option " + w + " (put -- before a file name that starts with '-')";
            return line;
        }
    }
    return line;
}

static bool isSet(const char* value) {
    return value && *value;
}

static bool headlessDriver(const std::string& d) {
    return d == "offscreen" || d == "dummy";
}

std::string missingDisplayReason(const std::function<const char*(const char*)>& getenv) {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (isSet(driver)) {
        std::string d = driver;
        if (headlessDriver(d) || d == "kmsdrm") return "";
    }
    if (isSet(getenv("DISPLAY")) || isSet(getenv("WAYLAND_DISPLAY"))) return "";
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a desktop session; "
           "varnholt-cli converts, lists and renders without one)";
}

std::string invisibleDriverReason(const std::string& driver,
                                  const std::function<const char*(const char*)>& getenv) {
    if (!headlessDriver(driver)) return "";
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (isSet(asked) && driver == asked) return "";
    return "no display: the only video driver that started is \"" + driver +
           "\", which shows nothing (start it in a desktop session)";
}

} // namespace app
