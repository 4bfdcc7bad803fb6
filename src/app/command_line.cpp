/*
 * Turns the argument words into an action and a list of files, writes the usage text, and judges
 * whether a window could be seen at all. Parser and usage text read the same option table,
 * pipeline::kWindowCommandLine. The display question is answered twice: once from the environment
 * alone, once from the name of a video driver compared with what the environment asked for. Both
 * answers are a reason to show the user, or an empty string when there is nothing against going
 * on.
 */
#include "app/command_line.h"

#include "pipeline/argument_walk.h"
#include "pipeline/model_formats.h"
#include "pipeline/option_usage.h"

namespace app {

std::string appUsage() {
    return "usage: varnholt [FILE...]\n"
           "       varnholt -- FILE...   (file names that start with '-')\n"
           "\n"
           "Opens a window that converts models (" +
           pipeline::modelExtensionList() +
           ") made in Metasequoia into gameplay3d bundles (.gpb)\n"
           "and previews them. The FILEs are opened at start, in order, as if dropped on the window; a\n"
           ".gpb file is listed. Press F1 in the window for help.\n"
           "\n" +
           pipeline::optionList(pipeline::kWindowCommandLine, 0, 100) +
           "\n"
           "Exit status: 0 when the window was closed, 1 when it could not be opened, 2 on a usage error.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& words) {
    CommandLine line;
    // -h and -V end the walk: what follows them is not looked at.
    auto seen = [&line](const pipeline::OptionRow& row, const std::string&, std::string& stop) {
        // Any row other than "help" counts as version, so a new option in the table needs its own
        // case here.
        line.action =
            std::string_view(row.name) == "help" ? CommandLine::Action::help : CommandLine::Action::version;
        // This text is not shown: with the action set, parseCommandLine returns before it looks at
        // the error.
        stop = "stop";
        return false;
    };
    std::string error;
    if (pipeline::walkArguments(words, pipeline::kWindowCommandLine, seen, line.files, error) ||
        line.action != CommandLine::Action::run)
        return line;
    line.action = CommandLine::Action::usageError;
    line.error = error;
    if (pipeline::isUnknownOptionError(error))
        line.error += " (put -- before a file name that starts with '-')";
    return line;
}

// A variable that is set but empty counts as not set.
static bool isSet(const char* value) {
    return value && *value;
}

static bool headlessDriver(const std::string& d) {
    return d == "offscreen" || d == "dummy";
}

std::string missingDisplayReason(const std::function<const char*(const char*)>& getenv) {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (isSet(driver)) {
        // Another driver, such as "x11", falls through and still needs one of the display
        // variables.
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
    // The whole value must match: "dummy" started for "x11,dummy" still gives the reason below.
    if (isSet(asked) && driver == asked) return "";
    return "no display: the only video driver that started is \"" + driver +
           "\", which shows nothing (start it in a desktop session)";
}

} // namespace app
