/*
 * The readme is offered to an outside program first: openHelp starts it and shares an exit record
 * with it, and updateHelp polls that record each frame. A failure to start and a failing exit
 * status both lead to showHelpWindow, which reads the text afresh through helpText.
 */
#include "app/help.h"

#include "app/app.h"
#include "app/ui_text.h"
#include "io/data_files.h"
#include "io/file_read.h"

#include <SDL2/SDL_keycode.h>
#include <varnholt_version.h>

namespace app {

std::string helpText(const std::string& readmePath, const MessageCatalogue& texts) {
    std::string text = std::string("Varnholt ") + kVarnholtVersion + "\n\n";
    io::FileBytes file = io::readWholeFile(readmePath);
    if (!file.ok())
        return text + trf(texts, kHelpUnreadable, {readmePath, translateReason(texts, file.error)}) + "\n";
    // The window draws UTF-8; a byte-order mark and carriage returns are not text.
    std::string& bytes = file.bytes;
    // A file shorter than three bytes compares unequal, so nothing is skipped.
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    text.reserve(text.size() + bytes.size());
    for (size_t i = start; i < bytes.size(); ++i)
        if (bytes[i] != '\r' && bytes[i] != '\0') text += bytes[i];
    return text;
}

static void showHelpWindow(App& app, HelpView& help) {
    help.window.title = std::string("Varnholt ") + kVarnholtVersion + " - readme.txt";
    help.window.text = helpText(io::dataFilePath(app.executableDir, "readme.txt"), *app.texts);
    // Set only when going from hidden to shown; an open window just gets its text renewed.
    if (!help.window.shown) help.window.justShown = true;
    help.window.shown = true;
}

void openHelp(App& app, HelpView& help) {
    // A second F1 replaces the record, so only the newest program's exit is acted on.
    help.opening = std::make_shared<platform::ChildExit>();
    const std::string readme = io::dataFilePath(app.executableDir, "readme.txt");
    if (!platform::openWithAssociatedApp(readme, app.spawn, help.opening)) {
        help.opening.reset();
        showHelpWindow(app, help);
    }
}

void updateHelp(App& app, HelpView& help) {
    if (help.opening && help.opening->ended) {
        if (help.opening->status != 0) showHelpWindow(app, help);
        // Dropped once looked at, so one failure opens the window once and Escape can then close
        // it.
        help.opening.reset();
    }
    if (help.window.shown && platform::keyDown(app.platform.input, SDLK_ESCAPE)) help.window.shown = false;
}

void drawHelp(App& app, HelpView& help) {
    platform::drawTextWindow(app.platform, help.window);
}

} // namespace app
