/*
 * Draws the bar into ImGui's background list in the order track, fill, outline, and keeps nothing
 * between calls: the caller's clock alone moves the sweep.
 */
#include "platform/progress_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace platform {

void drawProgressBar(Platform& p, const Rect& r, float fraction, double sweepSeconds) {
    if (!p.frameOpen) return;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 a(r.x, r.y), b(r.x + r.w, r.y + r.h);
    list->AddRectFilled(a, b, IM_COL32(20, 20, 24, 220), 3.0f);
    const float inset = 2.0f, inner = std::max(0.0f, r.w - 2 * inset);
    float from = 0.0f, to = 0.0f;
    if (fraction >= 0.0f) {
        to = inner * std::clamp(fraction, 0.0f, 1.0f);
    } else {
        const float block = inner * 0.25f;
        // A sweepSeconds of 3.5 gives phase 1.5 and t 0.5; with inner 100 the block is 25 wide and
        // runs from 37.5 to 62.5.
        const double phase = std::fmod(sweepSeconds, 2.0); // 0..2: there and back
        const float t = float(phase < 1.0 ? phase : 2.0 - phase);
        from = (inner - block) * t;
        to = from + block;
    }
    // A zero fraction or a rectangle at most 4 wide leaves no fill.
    if (to > from)
        list->AddRectFilled(ImVec2(r.x + inset + from, r.y + inset),
                            ImVec2(r.x + inset + to, r.y + r.h - inset), IM_COL32(90, 160, 230, 255), 2.0f);
    list->AddRect(a, b, IM_COL32(200, 200, 210, 255), 3.0f);
}

} // namespace platform
