/*
 * Lays out and draws a bottom strip as an ImGui window: shown buttons are placed from the right
 * edge, and the text is cut to the room that remains. A click travels over two steps: drawing sets
 * clicked, and beginStripReports turns it into pushed, which stripButtonPushed reads. Both flags
 * live in the caller's StatusStrip, so that call has to come once between two draws.
 */
#include "platform/status_strip.h"

#include <imgui.h>

namespace platform {

namespace {

ImU32 toU32(Rgba8 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

// Bytes of the UTF-8 character that starts with lead (1 for a stray byte, so a cut moves on).
size_t characterLength(unsigned char lead) {
    // For example 0xE2, the lead byte of "…", gives 3, while a continuation byte such as 0x80
    // gives 1.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

// Tries ever longer starts of the text and keeps the last one that fits together with the
// ellipsis. When not even one character fits, the result is the ellipsis alone, which may itself
// be wider than room.
std::string fitText(const std::string& text, float room,
                    const std::function<float(const std::string&)>& width) {
    if (width(text) <= room) return text;
    const std::string ellipsis = "…";
    size_t fits = 0;
    for (size_t at = 0; at < text.size();) {
        // The limit keeps a character cut off at the end of the text from reaching past it.
        const size_t next = std::min(text.size(), at + characterLength((unsigned char)text[at]));
        if (width(text.substr(0, next) + ellipsis) > room) break;
        fits = at = next;
    }
    return text.substr(0, fits) + ellipsis;
}

float statusStripHeight(Platform& p) {
    FontAsset* gui = findFont(p.fonts, "gui");
    // Uses 16 until the GUI font is loaded; with a vertical frame padding of 3 the height is then
    // 16 + 6 + 6 = 28.
    const float font = gui && gui->font ? gui->font->FontSize : 16.0f;
    return font + 2 * ImGui::GetStyle().FramePadding.y + 6;
}

// Overwrites pushed each time, so a click is reported for one round; a second call before the next
// draw would drop it.
void beginStripReports(StatusStrip& strip) {
    for (StripButton& b : strip.buttons) {
        b.pushed = b.clicked;
        b.clicked = false;
    }
}

// The pointer leads into strip.buttons and is invalid once that vector reallocates; null for an
// unknown name.
StripButton* findStripButton(StatusStrip& strip, const std::string& name) {
    for (StripButton& b : strip.buttons)
        if (b.name == name) return &b;
    return nullptr;
}

bool stripButtonPushed(const StatusStrip& strip, const std::string& name) {
    for (const StripButton& b : strip.buttons)
        if (b.name == name) return b.pushed;
    return false;
}

void drawStatusStrip(Platform& p, StatusStrip& strip) {
    if (!p.frameOpen) return;
    noteCharacters(p.fonts, strip.text);
    const float W = float(clientWidth(p)), H = float(clientHeight(p)), h = statusStripHeight(p);
    strip.drawn = {0, H - h, W, h};
    FontAsset* gui = findFont(p.fonts, "gui");
    if (gui && gui->font) ImGui::PushFont(gui->font);
    ImGui::SetNextWindowPos(ImVec2(0, H - h), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(W, h), ImGuiCond_Always);
    // The opacity is given here, so the background colour pushed below is opaque.
    ImGui::SetNextWindowBgAlpha(float(strip.background.a) / 255.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 3));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg,
                          toU32({strip.background.r, strip.background.g, strip.background.b, 255}));
    // Without NoBringToFrontOnFocus a click on the strip would raise it over the panels.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::Begin("###statusStrip", nullptr, flags)) {
        // Buttons from the right edge leftwards, then the text in the room left of them.
        const ImGuiStyle& style = ImGui::GetStyle();
        // With W 800, two buttons 60 wide and a spacing of 8, the lefts become 734 and 666, right
        // ends at 658 and the text gets 648.
        float right = W - 6;
        std::vector<float> lefts(strip.buttons.size(), 0.0f);
        for (size_t i = strip.buttons.size(); i-- > 0;) {
            StripButton& b = strip.buttons[i];
            // Clears the old rectangle first, so a hidden button doesn't keep the place where it
            // was last drawn.
            b.drawn = {};
            if (!b.shown) continue;
            noteCharacters(p.fonts, b.caption);
            const float bw = ImGui::CalcTextSize(b.caption.c_str()).x + 2 * style.FramePadding.x;
            right -= bw;
            lefts[i] = right;
            right -= style.ItemSpacing.x;
        }
        const float textY = (h - ImGui::GetFontSize()) / 2;
        const float room = right - 6 - 4;
        const std::string shown = fitText(strip.text, room, [](const std::string& s) {
            return ImGui::CalcTextSize(s.c_str(), s.c_str() + s.size()).x;
        });
        ImGui::SetCursorPos(ImVec2(6, textY));
        ImGui::PushStyleColor(ImGuiCol_Text, toU32(strip.textColour));
        ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
        ImGui::PopStyleColor();
        for (size_t i = 0; i < strip.buttons.size(); ++i) {
            StripButton& b = strip.buttons[i];
            if (!b.shown) continue;
            ImGui::SetCursorPos(ImVec2(lefts[i], (h - ImGui::GetFrameHeight()) / 2));
            // The index as ID keeps buttons with equal captions apart.
            ImGui::PushID(int(i));
            if (ImGui::Button(b.caption.c_str())) b.clicked = true;
            const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            b.drawn = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            ImGui::PopID();
        }
    }
    // ImGui requires End even when Begin returned false, so it stands outside the condition.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    if (gui && gui->font) ImGui::PopFont();
}

} // namespace platform
