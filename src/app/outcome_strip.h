// The status strip, the log window and the listing window of the main scene: what the buttons of
// the strip do each frame, and where the windows go when they are shown.
#pragma once

#include "app/app.h"

namespace app {

// Reads last frame's clicks on the strip: the log and listing buttons show or hide their windows,
// the close button dismisses the outcome shown.
void updateOutcomeStrip(App& app, Data& data);

// Draws the strip, and the log and listing windows when shown.
void drawOutcomeStrip(App& app, Data& data);

// Shows the log (placed where no panel is) and counts its failures as seen.
void showLog(App& app, Data& data);

// Shows a bundle's listing in its window, placed where no panel is.
void showListing(App& app, Data& data, const std::string& fileName, std::vector<std::string> lines);

// The part of the window that no shown panel, window or the strip covers (margin 4 pixels).
platform::Rect freeViewRect(App& app, const Data& data);

} // namespace app
