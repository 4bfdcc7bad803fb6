/*
 * Draws one scrollable text window per call and writes its place, hover and scroll state back into
 * the LineWindow. The caller owns the lines and passes the whole list each frame; linesSeen, kept
 * from the last draw, tells which are new, both for noting characters and for following the newest
 * line. Requests such as placeAgain and requestScrollY are used up by the draw that serves them.
 */
#include "platform/line_window.h"

#include <imgui.h>

namespace platform {

void drawLineWindow(Platform& p, LineWindow& w, const std::vector<std::string>& lines) {
    // Reset before the early return, so a hidden window does not keep claiming the cursor or its
    // old place.
    w.hovered = false;
    w.drawn = {};
    if (!w.shown || !p.frameOpen) return;
    noteCharacters(p.fonts, w.title);
    // With 10 lines seen and 12 now, noting starts at index 10; with only 4 now, it starts at 0.
    // Lines added while the window was hidden are caught here too, as linesSeen stands still
    // meanwhile.
    if (lines.size() != w.linesSeen) {
        // Only new lines need noting; a replaced list is noted whole.
        const size_t from = lines.size() > w.linesSeen ? w.linesSeen : 0;
        for (size_t i = from; i < lines.size(); ++i) noteCharacters(p.fonts, lines[i]);
    }
    // See-through enough to keep the model behind it in sight.
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (w.placeAgain) {
        ImGui::SetNextWindowPos(ImVec2(w.place.x, w.place.y), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(w.place.w, w.place.h), ImGuiCond_Always);
        w.placeAgain = false;
    }
    FontAsset* text = findFont(p.fonts, "text");
    FontAsset* gui = findFont(p.fonts, "gui");
    if (gui && gui->font) ImGui::PushFont(gui->font);
    // ImGui hashes only the part from ### on, so the title can change without the window losing
    // its place or scroll.
    const std::string id = w.title + "###lines" + std::to_string(w.uid);
    bool open = true;
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (!w.wrap) flags |= ImGuiWindowFlags_HorizontalScrollbar;
    if (ImGui::Begin(id.c_str(), &open, flags)) {
        if (text && text->font) ImGui::PushFont(text->font);
        if (w.wrap) {
            // Wrapped lines have different heights: every line is laid out (a log stays short).
            ImGui::PushTextWrapPos(0.0f);
            for (const std::string& line : lines)
                ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
            ImGui::PopTextWrapPos();
        } else {
            // A listing can hold many thousand lines: only the visible ones are laid out.
            ImGuiListClipper clipper;
            // The clipper works out the visible range from one line's height, so every line here
            // must be equally high, which unwrapped text is.
            clipper.Begin(int(lines.size()));
            while (clipper.Step())
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                    ImGui::TextUnformatted(lines[size_t(i)].c_str(),
                                           lines[size_t(i)].c_str() + lines[size_t(i)].size());
        }
        if (text && text->font) ImGui::PopFont();
        // An explicit request wins over following. The first lines drawn do not trigger a jump to
        // the end, since linesSeen is still 0.
        if (w.requestScrollY >= 0) {
            ImGui::SetScrollY(w.requestScrollY);
            w.requestScrollY = -1;
        } else if (w.followNewest && lines.size() > w.linesSeen && w.linesSeen > 0) {
            ImGui::SetScrollHereY(1.0f);
        }
        w.scrollY = ImGui::GetScrollY();
        w.maxScrollY = ImGui::GetScrollMaxY();
        w.scrollX = ImGui::GetScrollX();
        w.maxScrollX = ImGui::GetScrollMaxX();
        w.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows);
    }
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    w.drawn = {at.x, at.y, size.x, size.y};
    // End is due even when Begin returned false, and the font pushed before Begin comes off after
    // it.
    ImGui::End();
    if (gui && gui->font) ImGui::PopFont();
    // Has to come after both comparisons above, or new lines would be neither noted nor followed.
    w.linesSeen = lines.size();
    if (!open) w.shown = false;
}

} // namespace platform
