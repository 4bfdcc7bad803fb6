// F1 help: readme.txt is handed to the desktop (xdg-open); where no program can open it (xdg-open
// missing, or ending in failure), the window shows the same text itself, scrollable.
#pragma once

#include "app/message_catalogue.h"
#include "platform/shell.h"
#include "platform/text_window.h"

#include <memory>
#include <string>

namespace app {

struct App;

struct HelpView {
    platform::TextWindow window;
    std::shared_ptr<platform::ChildExit> opening; // the xdg-open started last, until it has ended
};

// F1: starts xdg-open for the installed readme.txt; shows the help window at once when it
// cannot be started.
void openHelp(App& app, HelpView& help);

// Once per frame: shows the help window when the xdg-open started by openHelp ended in failure;
// Escape hides the window.
void updateHelp(App& app, HelpView& help);

// Draws the help window when it is shown.
void drawHelp(App& app, HelpView& help);

// The window's text: "Varnholt <version>", a blank line, then readme.txt (or, when it cannot be
// read, which file was looked for and why it could not be read).
std::string helpText(const std::string& readmePath, const MessageCatalogue& texts);

} // namespace app
