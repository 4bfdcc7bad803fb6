/*
 * Draws one scrollable ImGui text window and copies its state back into the TextWindow, where the
 * caller reads the scroll position, hover and closing. Requests go the other way through justShown
 * and requestScrollY, each used up once applied.
 */
#include "platform/text_window.h"

#include <imgui.h>

namespace platform {

void drawTextWindow(Platform& p, TextWindow& w) {
    // Cleared before the early return, so a hidden window does not keep claiming the wheel.
    w.hovered = false;
    if (!w.shown || !p.frameOpen) return;
    // Characters new to the atlas show from the next frame on.
    noteCharacters(p.fonts, w.text);
    const float cw = float(clientWidth(p)), ch = float(clientHeight(p));
    if (w.justShown) {
        ImGui::SetNextWindowPos(ImVec2(cw * 0.1f, ch * 0.1f), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(cw * 0.8f, ch * 0.8f), ImGuiCond_Always);
        ImGui::SetNextWindowFocus();
        w.justShown = false;
    }
    // Pushed before Begin so the title bar uses it too; the pop below must test the same
    // condition.
    FontAsset* gui = findFont(p.fonts, "gui");
    if (gui && gui->font) ImGui::PushFont(gui->font);
    // ImGui takes the identity from the part after ###, so a changed title keeps the same window.
    const std::string id = w.title + "###textWindow";
    bool open = true;
    if (ImGui::Begin(id.c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_HorizontalScrollbar)) {
        ImGui::TextUnformatted(w.text.c_str(), w.text.c_str() + w.text.size());
        if (w.requestScrollY >= 0) {
            ImGui::SetScrollY(w.requestScrollY); // takes effect in the next frame
            w.requestScrollY = -1;
        }
        w.scrollY = ImGui::GetScrollY();
        w.maxScrollY = ImGui::GetScrollMaxY();
        w.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows);
    }
    // End is due even when Begin returns false.
    ImGui::End();
    if (gui && gui->font) ImGui::PopFont();
    if (!open) w.shown = false;
}

} // namespace platform
