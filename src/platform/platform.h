// The desktop layer the application runs on: one SDL2 window with an OpenGL 3.3 core context,
// the frame loop, input, clocks, fonts, GUI panels, the on-screen text area and screenshots.
// All of its state lives in one Platform value that the application owns and passes around.
#pragma once

#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/frame_phases.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/screenshot.h"
#include "platform/text_area.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

struct Platform {
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    bool imguiReady = false;
    bool frameOpen = false; // an ImGui frame has begun and not been presented
    Input input;
    FrameRate frameRate;
    Fonts fonts;
    TextArea textArea;
    std::vector<std::weak_ptr<Panel>> panels; // drawn in creation order while alive
    int nextPanelId = 0;
    float background[4] = {40 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1.0f}; // clear colour
    std::vector<std::string> screenshotPaths; // written when the current frame is presented
    bool captureNextFrame = false;            // keep the next presented frame in lastFrame
    Image lastFrame;
    std::string lastError;
    uint64_t windowShownMicros = 0; // when the window was created (shown)
    uint64_t lastPresentMicros = 0;
    uint64_t lastAtlasBuildMicros = 0; // time the last font atlas rebuild took
    uint64_t presentedFrames = 0;      // frames put on screen so far
    FrameTiming timing;                // where each frame's time goes (frame_phases.h)

    // Frame pacing. The application's own loop sets waitWhenIdle: update() then blocks in the
    // event wait until input arrives or something asked for a frame; tests that drive frames
    // one by one leave it off. Requests made while a frame is updated and drawn are for the
    // frame after it (requestFrame, requestFrameAt).
    bool waitWhenIdle = false;
    uint64_t waitLimitMicros = 0; // the wait ends at this time at the latest (0: no limit)
    bool frameWanted = false;     // the next frame is wanted at once
    uint64_t frameWantedAt = 0;   // or at this time (0: not at all)
    int settleFrames = 0;         // frames still drawn after input, until the widgets show its effect
};

// Creates the window (hidden options come from SDL hints/env), the GL context and ImGui. The size
// is cut to the usable area of the display, as it is by setClientSize.
bool initPlatform(Platform& p, const std::string& title = "varnholt", int width = 800, int height = 600);
// Presents the frame drawn so far, reads this frame's events, counts the frame and begins the
// next one (GL clear, ImGui frame). With waitWhenIdle it first waits while no frame is wanted
// (no event, no request, nothing to settle). False once the window has been asked to close.
bool update(Platform& p);

// Something changes over time (an animation, a fade, progress): draw the next frame at once.
inline void requestFrame(Platform& p) {
    p.frameWanted = true;
}
// Something changes at a known time (a check on a child process, a slow progress text).
inline void requestFrameAt(Platform& p, uint64_t micros) {
    if (p.frameWantedAt == 0 || micros < p.frameWantedAt) p.frameWantedAt = micros;
}
void shutdownPlatform(Platform& p);

// Window settings.
void setWindowTitle(Platform& p, const std::string& title);
void setWindowResizable(Platform& p, bool resizable);
void setClientSize(Platform& p, int width, int height);
void acceptDroppedFiles(Platform& p, bool accept);
int clientWidth(const Platform& p);
int clientHeight(const Platform& p);
// The window's top-left corner on the desktop (false where the system does not tell, e.g. Wayland).
bool windowPosition(const Platform& p, int& x, int& y);
// Moves the window there when that keeps its title bar on one of the displays; false otherwise
// (a display that is gone since): the window stays where the system put it.
bool placeWindow(Platform& p, int x, int y);

// Panels: created shown; the platform draws every live panel each frame.
PanelHandle createPanel(Platform& p, const std::string& title);
GuiMetrics guiMetrics(Platform& p);
Rect panelRect(Platform& p, const Panel& panel);
inline void movePanel(Panel& panel, float x, float y) {
    panel.x = x, panel.y = y;
}
inline void showPanel(Panel& panel, bool shown) {
    panel.shown = shown;
}

// 2D drawing over the 3D view and under the panels, in call order, for the current frame.
void drawText(Platform& p, const std::string& font, const std::string& text, float x, float y, Rgba8 color);
void drawTextCentred(Platform& p, const std::string& font, const std::string& text, float top, Rgba8 color);
// The same drawn over the panels (status messages, which no panel may hide).
void drawTextCentredOnTop(Platform& p, const std::string& font, const std::string& text, float top,
                          Rgba8 color);
float textWidth(Platform& p, const std::string& font, const std::string& text);
// Covers the whole window, panels included (scene fades).
void fillWindow(Platform& p, Rgba8 color);

// The lines the program prints (the application shows them in its log window).
void printLine(Platform& p, const std::string& line);
inline void clearPrint(Platform& p) {
    clearText(p.textArea);
}

// Saves the frame being drawn as PNG when it is presented (at the next update()).
void requestScreenshot(Platform& p, const std::string& path);

} // namespace platform
