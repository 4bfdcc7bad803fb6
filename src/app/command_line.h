// The window program's command line: files to open, --help, --version, "--" before file names
// that start with a dash; and whether there is a display to open the window on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    std::vector<std::string> files; // opened at start, in order, as if dropped on the window
    std::string error;              // one line, for usageError
};

// Parses argv[1..]. Words starting with "-" are options until "--"; every word after "--" and
// every other word is a file. "-" alone is a file name too.
CommandLine parseCommandLine(const std::vector<std::string>& words);

// "usage: varnholt [FILE...]" and what the options do.
std::string appUsage();

// Why no window can be shown, or "" when it can: with neither DISPLAY nor WAYLAND_DISPLAY set,
// SDL would fall back to a driver nobody sees and the program would run invisibly. A video driver
// chosen on purpose with SDL_VIDEODRIVER (offscreen, dummy for tests and screenshots, or the
// console's kmsdrm) is trusted. getenv is the environment lookup (tests pass their own).
std::string missingDisplayReason(const std::function<const char*(const char*)>& getenv);

// The same check on the driver SDL actually started: offscreen and dummy show nothing, so they
// count only when SDL_VIDEODRIVER asked for them. "" when the driver shows a window.
std::string invisibleDriverReason(const std::string& driver,
                                  const std::function<const char*(const char*)>& getenv);

} // namespace app
