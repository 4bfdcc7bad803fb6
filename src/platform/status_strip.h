// A strip across the bottom of the window for the outcome of the last action: a line of text and
// a few buttons at its right end. It is drawn behind the panels, so it never covers a control; the
// panels start above it. A click is reported to the update of the next frame, like a panel's.
#pragma once

#include "platform/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct StripButton {
    std::string name;
    std::string caption;
    bool shown = true;
    bool pushed = false;  // clicked in the previous drawn frame
    bool clicked = false; // clicked while drawing this frame (becomes pushed)
    Rect drawn;           // where it was drawn last (window pixels), for automation
};

struct StatusStrip {
    std::string text;
    Rgba8 textColour{255, 255, 255, 255};
    Rgba8 background{30, 30, 30, 230};
    std::vector<StripButton> buttons;
    Rect drawn; // where the strip was drawn last
};

// Height of the strip in pixels for the current GUI font.
float statusStripHeight(Platform& p);

// Draws the strip at the bottom of the window (call between update() and the next update()).
// Text wider than the room is cut at a character boundary and ends in "…".
void drawStatusStrip(Platform& p, StatusStrip& strip);

// Moves last frame's clicks to `pushed` (call once per update, before reading them).
void beginStripReports(StatusStrip& strip);
StripButton* findStripButton(StatusStrip& strip, const std::string& name);
bool stripButtonPushed(const StatusStrip& strip, const std::string& name);

// The longest start of text, cut at a UTF-8 character boundary, whose width with "…" added fits
// `room`; the text itself when it fits.
std::string fitText(const std::string& text, float room,
                    const std::function<float(const std::string&)>& width);

} // namespace platform
