/*
 * Runs the window, the OpenGL context and the ImGui frame loop. The application calls initPlatform
 * once, then update in a loop and draws between calls: update finishes and presents the frame left
 * open, waits until another is wanted, reads events into p.input and opens the next frame.
 * frameOpen marks the span in which text and windows may be drawn; outside it the drawing calls
 * return without effect. Panels are kept as models and drawn in present, so they lie above what
 * the application drew in the background.
 */
#include "platform/platform.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "io/display_text.h"
#include "view/renderer3d.h"

namespace platform {

static const uint64_t kMinFrameMicros = 16000;
static const int kSettleFrames = 3;
static const char* kGuiFontFile = "/usr/share/fonts/opentype/mplus/Mplus1-Medium.otf";
static const char* kTextFontFile = "/usr/share/fonts/opentype/mplus/Mplus1-Medium.otf";

namespace {

// A window no larger than the usable area of the display (the desktop without its panels): a
// kept size from a larger screen, or one past what the window system can make, would otherwise
// stop the window from opening or cost its frame buffers in gigabytes.
void fitUsableArea(int display, int& width, int& height) {
    // The size only ever shrinks. When the display or its bounds are unknown, it stays as asked.
    SDL_Rect usable{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return;
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
}

} // namespace

// Each failure undoes the steps before it and copies SDL's error text first, since the clean-up
// calls may replace it.
bool initPlatform(Platform& p, const std::string& title, int width, int height) {
    view::preferQuickShaderCompiles();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        p.lastError = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    // Needs the video subsystem, so it comes after SDL_Init. The window does not exist yet, hence
    // display 0.
    fitUsableArea(0, width, height);
    // SDL reads these attributes when it creates the window and context; set later they would have
    // no effect on them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    p.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    p.windowShownMicros = nowMicros();
    if (!p.window) {
        p.lastError = std::string("SDL_CreateWindow: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    p.glContext = SDL_GL_CreateContext(p.window);
    if (!p.glContext) {
        p.lastError = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        SDL_DestroyWindow(p.window);
        // Cleared so that a later shutdownPlatform does not destroy the window a second time.
        p.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(p.window, p.glContext);
    SDL_GL_SetSwapInterval(1);
    // The variable is in milliseconds: "5" gives 5000 microseconds. Zero, a negative number or
    // text that is no number gives the least limit, 1 ms.
    if (const char* log = std::getenv("VARNHOLT_FRAME_LOG"))
        p.timing.logAboveMicros = uint64_t(std::max(1L, std::atol(log))) * 1000;
    // Drops are off until the application accepts them.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;                    // no imgui.ini: the program keeps its own settings
    io.ConfigWindowsMoveFromTitleBarOnly = true; // panels are dragged by their title bars
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    // Every panel title reads the same, whichever panel was clicked last.
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_TitleBg] = style.Colors[ImGuiCol_TitleBgActive];
    ImGui_ImplSDL2_InitForOpenGL(p.window, p.glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    p.fonts.uploaded = true;
    p.imguiReady = true;

    // Panels and the text area; the application registers its own assets on top.
    registerFont(p.fonts, "gui", 16, kGuiFontFile);
    // Characters are baked as text brings them (noteCharacters), not the whole Japanese range: a
    // few hundred glyphs build in milliseconds where the range held the first frame back.
    registerFont(p.fonts, "text", 16, kTextFontFile);
    setFontOutline(p.fonts, "text", {0, 0, 0, 255}, {255, 255, 255, 255}, 1.0f);
    return true;
}

// Goes in reverse order of initPlatform: the ImGui renderer frees its OpenGL objects while the
// context still exists. The flag and handles are reset, so a second call skips what is already
// gone.
void shutdownPlatform(Platform& p) {
    if (p.imguiReady) {
        if (p.frameOpen) ImGui::EndFrame();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        p.imguiReady = false;
        p.frameOpen = false;
    }
    if (p.glContext) SDL_GL_DeleteContext(p.glContext);
    if (p.window) SDL_DestroyWindow(p.window);
    p.glContext = nullptr;
    p.window = nullptr;
    SDL_Quit();
}

void setWindowTitle(Platform& p, const std::string& title) {
    SDL_SetWindowTitle(p.window, title.c_str());
}
void setWindowResizable(Platform& p, bool resizable) {
    SDL_SetWindowResizable(p.window, resizable ? SDL_TRUE : SDL_FALSE);
}
void setClientSize(Platform& p, int width, int height) {
    fitUsableArea(SDL_GetWindowDisplayIndex(p.window), width, height);
    SDL_SetWindowSize(p.window, width, height);
}
void acceptDroppedFiles(Platform& p, bool accept) {
    (void)p;
    // SDL keeps this switch for the whole process, not per window, so p is not needed.
    SDL_EventState(SDL_DROPFILE, accept ? SDL_ENABLE : SDL_DISABLE);
}

// Window coordinates, the same units as the mouse position; on high-density displays the drawable
// size used for glViewport can be larger. 0 without a window.
int clientWidth(const Platform& p) {
    int w = 0, h = 0;
    if (p.window) SDL_GetWindowSize(p.window, &w, &h);
    return w;
}

int clientHeight(const Platform& p) {
    int w = 0, h = 0;
    if (p.window) SDL_GetWindowSize(p.window, &w, &h);
    return h;
}

bool windowPosition(const Platform& p, int& x, int& y) {
    if (!p.window) return false;
    SDL_GetWindowPosition(p.window, &x, &y);
    return true;
}

// Returns false and leaves the window where it is when too little would show. On a display 1920
// wide with its left edge at 0, an 800 wide window at x = 1870 has 50 pixels in sight and is
// moved; at x = 1890 it has 30 and is refused. Any overlap in height will do.
bool placeWindow(Platform& p, int x, int y) {
    if (!p.window) return false;
    const int w = clientWidth(p);
    // The window's top strip (where the title bar meets it): at least 40 pixels of it on a display.
    const SDL_Rect title{x, y, std::max(w, 1), 30};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds, common;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        if (SDL_IntersectRect(&title, &bounds, &common) && common.w >= 40) {
            SDL_SetWindowPosition(p.window, x, y);
            return true;
        }
    }
    return false;
}

// The platform keeps only a weak reference (see present), so the panel lives as long as the caller
// holds the handle; dropping the last one removes it from the screen.
PanelHandle createPanel(Platform& p, const std::string& title) {
    auto panel = std::make_shared<Panel>();
    panel->title = title;
    panel->id = p.nextPanelId++;
    noteCharacters(p.fonts, title);
    p.panels.push_back(panel);
    return panel;
}

static ImFont* fontOf(Platform& p, const std::string& name) {
    FontAsset* a = findFont(p.fonts, name);
    return a ? a->font : nullptr;
}

GuiMetrics guiMetrics(Platform& p) {
    GuiMetrics m;
    const ImGuiStyle& st = ImGui::GetStyle();
    ImFont* font = fontOf(p, "gui");
    m.fontSize = font ? font->FontSize : 16.0f;
    m.framePadX = st.FramePadding.x;
    m.framePadY = st.FramePadding.y;
    m.itemSpacingX = st.ItemSpacing.x;
    m.itemSpacingY = st.ItemSpacing.y;
    m.innerSpacingX = st.ItemInnerSpacing.x;
    m.windowPadX = st.WindowPadding.x;
    m.windowPadY = st.WindowPadding.y;
    // With ImGui's default vertical padding of 3 and a 16 pixel font this is 22.
    m.titleHeight = m.fontSize + 2 * st.FramePadding.y;
    m.sliderWidth = 120;
    // Keeps the font pointer of this moment, so the metrics are built anew for each frame or
    // query. Without a font, each byte counts as 8 pixels: "000000" is 48 wide.
    m.textWidth = [font](const std::string& s) {
        return font ? font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, s.c_str(), s.c_str() + s.size()).x
                    : 8.0f * float(s.size());
    };
    m.minNamedTextWidth = m.textWidth("000000");
    return m;
}

// Computed from the model alone, so it also works for a panel that has not been drawn yet or is
// hidden.
Rect panelRect(Platform& p, const Panel& panel) {
    PanelLayout l = layoutPanel(panel, guiMetrics(p));
    return {panel.x, panel.y, l.width, l.height};
}

static ImU32 toU32(Rgba8 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

float textWidth(Platform& p, const std::string& font, const std::string& text) {
    ImFont* f = fontOf(p, font);
    if (!f) return 0;
    return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.c_str(), text.c_str() + text.size()).x;
}

static void drawTextOn(Platform& p, ImDrawList* list, const std::string& fontName, const std::string& text,
                       float x, float y, Rgba8 color) {
    // Noted before the font check, so the characters are recorded even when this call can draw
    // nothing.
    noteCharacters(p.fonts, text);
    FontAsset* a = findFont(p.fonts, fontName);
    if (!a || !a->font || !list) return;
    const char* b = text.c_str();
    const char* e = b + text.size();
    if (a->outlined && a->outlineWidth > 0) {
        Rgba8 o = a->outline;
        // The outline fades with the text: an opaque outline with a text alpha of 128 is drawn at
        // 128.
        o.a = uint8_t(unsigned(o.a) * color.a / 255);
        float d = a->outlineWidth;
        const float offsets[8][2] = {{-d, -d}, {0, -d}, {d, -d}, {-d, 0}, {d, 0}, {-d, d}, {0, d}, {d, d}};
        // Eight shifted copies make the outline; the fill must be added after them to lie on top.
        for (const auto& off : offsets)
            list->AddText(a->font, a->size, ImVec2(x + off[0], y + off[1]), toU32(o), b, e);
    }
    // The font's inner colour tints the text channel by channel: 200 with an inner value of 128
    // gives 100, and 255 leaves it unchanged.
    Rgba8 fill{uint8_t(unsigned(color.r) * a->inner.r / 255), uint8_t(unsigned(color.g) * a->inner.g / 255),
               uint8_t(unsigned(color.b) * a->inner.b / 255), uint8_t(unsigned(color.a) * a->inner.a / 255)};
    if (!a->outlined) fill = color;
    list->AddText(a->font, a->size, ImVec2(x, y), toU32(fill), b, e);
}

void drawText(Platform& p, const std::string& font, const std::string& text, float x, float y, Rgba8 color) {
    if (!p.frameOpen) return;
    drawTextOn(p, ImGui::GetBackgroundDrawList(), font, text, x, y, color);
}

void drawTextCentred(Platform& p, const std::string& font, const std::string& text, float top, Rgba8 color) {
    float w = textWidth(p, font, text);
    // Cut to a whole pixel so that glyphs are not smeared across two: a text 100 wide in a window
    // 801 wide starts at 350, not 350.5.
    drawText(p, font, text, float(int((float(clientWidth(p)) - w) / 2)), top, color);
}

void fillWindow(Platform& p, Rgba8 color) {
    if (!p.frameOpen) return;
    // The foreground list lies above all panels and windows. drawTextCentredOnTop adds to the same
    // list, so it must be called after this to stay visible.
    ImGui::GetForegroundDrawList()->AddRectFilled(
        ImVec2(0, 0), ImVec2(float(clientWidth(p)), float(clientHeight(p))), toU32(color));
}

void drawTextCentredOnTop(Platform& p, const std::string& font, const std::string& text, float top,
                          Rgba8 color) {
    if (!p.frameOpen) return;
    float w = textWidth(p, font, text);
    drawTextOn(p, ImGui::GetForegroundDrawList(), font, text, float(int((float(clientWidth(p)) - w) / 2)),
               top, color);
}

void printLine(Platform& p, const std::string& line) {
    // Names from files may hold control characters; they are shown escaped, as on the terminal.
    const std::string shown = io::escapeControlCharacters(line);
    appendLine(p.textArea, shown);
    noteCharacters(p.fonts, shown);
}

// Only queued here; present writes the file once the frame, panels included, is fully rendered.
void requestScreenshot(Platform& p, const std::string& path) {
    p.screenshotPaths.push_back(path);
}

// All places come from layoutPanel, whose rectangles run parallel to panel.widgets; ImGui draws
// and reports clicks but lays out nothing itself. Clicks and drags are written straight back into
// the model.
static void drawPanel(Platform& p, Panel& panel, const GuiMetrics& m) {
    PanelLayout l = layoutPanel(panel, m);
    const float W = float(clientWidth(p)), H = float(clientHeight(p));
    // Comes before the comparison with drawnX and drawnY, so a shift caused by a resize is passed
    // to ImGui like any other move by the program.
    followWindowSize(panel, l.width, l.height, W, H);
    // Placed by the program (start, resize, movePanel): put it there; otherwise ImGui keeps the
    // place, which is how a drag on the title bar moves it.
    if (panel.x != panel.drawnX || panel.y != panel.drawnY)
        ImGui::SetNextWindowPos(ImVec2(panel.x, panel.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(l.width, l.height), ImGuiCond_Always);
    std::string id = panel.title + "###panel" + std::to_string(panel.id);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    const bool open = ImGui::Begin(id.c_str(), nullptr, flags);
    const ImVec2 at = ImGui::GetWindowPos();
    if (at.x != panel.x || at.y != panel.y) {
        // Dragged: the panel now keeps its distance to the corner it was dragged towards.
        panel.x = at.x;
        panel.y = at.y;
        anchorPanel(panel, l.width, l.height, W, H);
    }
    // From here a difference between x, y and the drawn place means that the program moved the
    // panel.
    panel.drawnX = panel.x;
    panel.drawnY = panel.y;
    if (open) {
        ImVec2 origin(m.windowPadX, m.titleHeight + m.windowPadY);
        ImVec2 winPos = ImGui::GetWindowPos();
        for (size_t i = 0; i < panel.widgets.size(); ++i) {
            Widget& w = panel.widgets[i];
            const Rect& r = l.widgets[i];
            // The index keeps widgets with equal captions, and all the sliders, apart within the
            // panel.
            ImGui::PushID(int(i));
            ImGui::BeginDisabled(!w.enabled);
            switch (w.kind) {
            case WidgetKind::text:
                // Lowered by the frame padding so that the text lines up with button captions in
                // the same row.
                ImGui::SetCursorPos(ImVec2(origin.x + r.x, origin.y + r.y + m.framePadY));
                ImGui::TextUnformatted(w.caption.c_str(), w.caption.c_str() + w.caption.size());
                break;
            case WidgetKind::button:
                ImGui::SetCursorPos(ImVec2(origin.x + r.x, origin.y + r.y));
                // Set while presenting, so the application sees it after this update returns and
                // until beginReports clears it in the next present.
                if (ImGui::Button(w.caption.c_str(), ImVec2(r.w, r.h)) && w.enabled) w.pushed = true;
                break;
            case WidgetKind::radioButton:
                for (size_t k = 0; k < w.items.size(); ++k) {
                    const Rect& ir = l.items[i][k];
                    ImGui::PushID(int(k));
                    ImGui::SetCursorPos(ImVec2(origin.x + ir.x, origin.y + ir.y));
                    // Clicking the item already selected is not reported as a change.
                    if (ImGui::RadioButton(w.items[k].c_str(), w.selected == int(k)) &&
                        w.selected != int(k)) {
                        w.selected = int(k);
                        w.changed = true;
                    }
                    ImGui::PopID();
                }
                break;
            case WidgetKind::checkBox:
                for (size_t k = 0; k < w.items.size(); ++k) {
                    const Rect& ir = l.items[i][k];
                    ImGui::PushID(int(k));
                    ImGui::SetCursorPos(ImVec2(origin.x + ir.x, origin.y + ir.y));
                    // vector<bool> packs its items and has no bool to point at, so ImGui edits a
                    // copy.
                    bool v = w.checked[k];
                    if (ImGui::Checkbox(w.items[k].c_str(), &v)) {
                        w.checked[k] = v;
                        w.changed = true;
                    }
                    ImGui::PopID();
                }
                break;
            case WidgetKind::slider: {
                ImGui::SetCursorPos(ImVec2(origin.x + r.x, origin.y + r.y));
                ImGui::SetNextItemWidth(r.w);
                // ImGui works in float; value is written back only on a change, so merely drawing
                // the slider does not round the stored double.
                float v = float(w.value);
                if (ImGui::SliderFloat("##slider", &v, float(w.minimum), float(w.maximum), "")) {
                    w.value = v;
                    w.changed = true;
                }
                break;
            }
            case WidgetKind::horizontalLine: {
                // Draw lists take screen coordinates, unlike SetCursorPos, hence the added window
                // position.
                float y = winPos.y + origin.y + r.y;
                ImGui::GetWindowDrawList()->AddLine(ImVec2(winPos.x + origin.x, y),
                                                    ImVec2(winPos.x + origin.x + r.w, y),
                                                    ImGui::GetColorU32(ImGuiCol_Separator));
                break;
            }
            }
            ImGui::EndDisabled();
            ImGui::PopID();
        }
    }
    ImGui::End();
}

static void present(Platform& p) {
    GuiMetrics m = guiMetrics(p);
    ImFont* guiFont = fontOf(p, "gui");
    if (guiFont) ImGui::PushFont(guiFont);
    std::vector<std::weak_ptr<Panel>> alive;
    for (auto& weak : p.panels) {
        PanelHandle panel = weak.lock();
        if (!panel) continue;
        alive.push_back(weak);
        // Done for hidden panels too, so their queued actions are reported and their old reports
        // do not linger.
        beginReports(*panel);
        if (panel->shown) drawPanel(p, *panel, m);
    }
    p.panels = std::move(alive);
    if (guiFont) ImGui::PopFont();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Read before the swap, after which the back buffer's contents are undefined.
    if (!p.screenshotPaths.empty() || p.captureNextFrame) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(p.window, &w, &h);
        p.lastFrame = readFramebuffer(w, h);
        for (const std::string& path : p.screenshotPaths) writePng(path, p.lastFrame, &p.lastError);
        p.screenshotPaths.clear();
        p.captureNextFrame = false;
    }
    SDL_GL_SwapWindow(p.window);
    p.frameOpen = false;
    ++p.presentedFrames;
    // Without a waiting swap (offscreen, some drivers) keep to about 60 frames per second.
    uint64_t now = nowMicros();
    markPhase(p.timing, FramePhase::present, now);
    // If the last present ended 10 ms ago, this sleeps for the remaining 6 ms. The first frame has
    // no earlier time and goes straight through.
    if (p.lastPresentMicros && now - p.lastPresentMicros < kMinFrameMicros)
        SDL_Delay(Uint32((kMinFrameMicros - (now - p.lastPresentMicros)) / 1000));
    // The clock is read again so that the next interval starts after the sleep.
    p.lastPresentMicros = nowMicros();
    markPhase(p.timing, FramePhase::wait, p.lastPresentMicros);
    finishFrameTiming(p.timing);
}

// Blocks until an event arrives or the earliest time a frame is wanted, unless a frame is
// wanted at once. Input leaves a few frames to draw: a widget reports a click to the update
// after the frame that saw it, and the frame after that shows the outcome.
static void waitForFrame(Platform& p) {
    // Taken before the requests are cleared below. Those hold for one frame only: an application
    // that animates has to ask again each time.
    const bool wanted = p.frameWanted || p.settleFrames > 0 || p.fonts.dirty;
    if (p.settleFrames > 0) --p.settleFrames;
    uint64_t until = p.frameWantedAt;
    // The earlier of the two times counts, and 0 means none is set. The limit, unlike
    // frameWantedAt, is not cleared here.
    if (p.waitLimitMicros && (until == 0 || p.waitLimitMicros < until)) until = p.waitLimitMicros;
    p.frameWanted = false;
    p.frameWantedAt = 0;
    if (!p.waitWhenIdle || wanted) return;
    for (;;) {
        int timeoutMs = -1;
        if (until) {
            const uint64_t now = nowMicros();
            if (now >= until) return;
            // Rounded up, since 300 microseconds left would otherwise give a timeout of 0 and a
            // busy loop. Longer waits are split into steps of at most 1000 ms, with the clock
            // checked again after each.
            timeoutMs = int(std::min<uint64_t>((until - now + 999) / 1000, 1000));
        }
        // Waits without taking the event; the poll below reads it.
        if (timeoutMs < 0 ? SDL_WaitEvent(nullptr) : SDL_WaitEventTimeout(nullptr, timeoutMs)) return;
    }
}

// The first call finds no open frame and presents nothing. False means quit: no new frame has been
// opened then, so there is nothing left to present.
bool update(Platform& p) {
    if (p.frameOpen) {
        markPhase(p.timing, FramePhase::draw, nowMicros()); // whatever the application drew last
        present(p);
    }
    waitForFrame(p);
    markPhase(p.timing, FramePhase::wait, nowMicros());
    beginInputFrame(p.input);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type != SDL_DROPFILE) ImGui_ImplSDL2_ProcessEvent(&ev);
        applyEvent(p.input, ev);
        // Every event starts the count afresh, so the loop does not go idle until the last input
        // has been followed by its extra frames.
        p.settleFrames = kSettleFrames;
    }
    if (p.input.quit) return false;
    countFrame(p.frameRate, nowMicros());
    // ImGui locks its font atlas while a frame is open, so the rebuild has to happen between
    // present and NewFrame.
    if (p.fonts.dirty) {
        uint64_t t0 = nowMicros();
        rebuildFontAtlas(p.fonts);
        p.lastAtlasBuildMicros = nowMicros() - t0;
    }

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(p.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(p.background[0], p.background[1], p.background[2], p.background[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The widgets follow the state built from events, not the OS cursor.
    ImGuiIO& io = ImGui::GetIO();
    // Must follow ImGui_ImplSDL2_NewFrame, which may set the mouse from the OS, and precede
    // ImGui::NewFrame, which reads it.
    io.MousePos = ImVec2(float(p.input.mouseX), float(p.input.mouseY));
    // leftPressed shows the button as down for one frame even when press and release came in the
    // same batch; ImGui would otherwise miss the click.
    io.MouseDown[0] = p.input.leftHeld || p.input.leftPressed;
    io.MouseDown[1] = p.input.rightHeld;
    io.MouseDown[2] = false;
    ImGui::NewFrame();
    p.frameOpen = true;
    markPhase(p.timing, FramePhase::events, nowMicros());
    return true;
}

} // namespace platform
