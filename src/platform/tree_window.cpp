/*
 * Turns a tree of items into nested ImGui rows and writes clicks and row positions back into the
 * TreeWindow. The drawing recurses once per unfolded level, and ImGui itself remembers which rows
 * are unfolded. Noting characters is a separate call that drawing does not make, so it is needed
 * whenever the title or labels change.
 */
#include "platform/tree_window.h"

#include <imgui.h>

namespace platform {

namespace {

void noteItems(Fonts& fonts, const std::vector<TreeItem>& items) {
    for (const TreeItem& item : items) {
        noteCharacters(fonts, item.label);
        noteItems(fonts, item.children);
    }
}

void drawItems(TreeWindow& window, const std::vector<TreeItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const TreeItem& item = items[i];
        // Every row has the label ##row, so the index is what tells siblings apart.
        ImGui::PushID(int(i));
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick |
                                   ImGuiTreeNodeFlags_SpanAvailWidth;
        // A leaf pushes no tree level, so the TreePop below is skipped for rows without children.
        if (item.children.empty()) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
        // Only a starting state: once the user folds or unfolds the row, that choice wins.
        if (item.open) flags |= ImGuiTreeNodeFlags_DefaultOpen;
        if (item.id >= 0 && item.id == window.selected) flags |= ImGuiTreeNodeFlags_Selected;
        bool open = ImGui::TreeNodeEx("##row", flags, "%s", item.label.c_str());
        if (item.id >= 0) {
            // These calls refer to the last item, so they must directly follow TreeNodeEx.
            ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
            window.rowRects.push_back({item.id, Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}});
        }
        // A click that folds or unfolds the row leaves the selection alone; a click on the
        // selected row clears it to -1.
        if (item.id >= 0 && ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
            window.selected = window.selected == item.id ? -1 : item.id;
            window.selectionChanged = true;
        }
        if (open && !item.children.empty()) {
            drawItems(window, item.children);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

} // namespace

void noteTreeCharacters(Platform& p, const TreeWindow& window) {
    noteCharacters(p.fonts, window.title);
    noteItems(p.fonts, window.items);
}

void drawTreeWindow(Platform& p, TreeWindow& window) {
    // Cleared even when nothing is drawn, so a hidden window reports no rows.
    window.rowRects.clear();
    if (!window.shown || !p.frameOpen) return;
    FontAsset* gui = findFont(p.fonts, "gui");
    if (gui && gui->font) ImGui::PushFont(gui->font);
    // Appearing also covers a window shown again after being hidden, which returns to this place
    // and size.
    ImGui::SetNextWindowPos(ImVec2(window.x, window.y), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(window.width, window.height), ImGuiCond_Appearing);
    // A new generation gives a new ImGui identity, which drops the remembered placement and
    // folding.
    const std::string id =
        window.title + "###tree" + std::to_string(window.uid) + "_" + std::to_string(window.generation);
    if (ImGui::Begin(id.c_str(), nullptr,
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_HorizontalScrollbar))
        drawItems(window, window.items);
    ImGui::End();
    if (gui && gui->font) ImGui::PopFont();
}

} // namespace platform
