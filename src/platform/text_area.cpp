/*
 * Keeps the scroll position of a list of lines and finds room for it in the window. The scroll
 * counts back from the end, so adding lines and changing the fitted count both affect it, and it
 * is clamped again at each use.
 */
#include "platform/text_area.h"

#include <algorithm>

namespace platform {

void appendLine(TextArea& area, const std::string& line) {
    area.lines.push_back(line);
    if (area.scroll > 0) ++area.scroll;
}

void scrollTextArea(TextArea& area, int wheelSteps) {
    area.scroll -= 3 * wheelSteps;
    // Before the first draw visibleLines is 0 and counts as one line.
    const int most = std::max(0, int(area.lines.size()) - std::max(area.visibleLines, 1));
    area.scroll = std::clamp(area.scroll, 0, most);
}

size_t firstVisibleLine(TextArea& area, int fit) {
    fit = std::max(fit, 1);
    const int n = int(area.lines.size());
    const int most = std::max(0, n - fit);
    area.scroll = std::clamp(area.scroll, 0, most);
    // With 50 lines, 20 fitting and a scroll of 5, drawing starts at index 25 and ends at 44.
    return size_t(std::max(0, n - fit - area.scroll));
}

static bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect freeRect(Rect window, const std::vector<Rect>& obstacles, float margin) {
    Rect r{window.x + margin, window.y + margin, window.w - 2 * margin, window.h - 2 * margin};
    for (int pass = 0; pass < 4; ++pass) {
        bool cut = false;
        for (const Rect& o : obstacles) {
            if (r.w <= 0 || r.h <= 0) return {r.x, r.y, 0, 0};
            if (o.w <= 0 || o.h <= 0 || !overlaps(r, o)) continue;
            const float left = o.x - margin, right = o.x + o.w + margin;
            const float top = o.y - margin, bottom = o.y + o.h + margin;
            const Rect options[4] = {
                {r.x, r.y, std::max(0.0f, left - r.x), r.h},            // left of it
                {right, r.y, std::max(0.0f, r.x + r.w - right), r.h},   // right of it
                {r.x, r.y, r.w, std::max(0.0f, top - r.y)},             // above it
                {r.x, bottom, r.w, std::max(0.0f, r.y + r.h - bottom)}, // below it
            };
            const Rect* best = &options[0];
            // The strict comparison keeps the earlier side on equal areas. An 800x600 window with
            // margin 10 and a 200 wide full-height panel at its left leaves 580x580 right of it.
            for (const Rect& c : options)
                if (c.w * c.h > best->w * best->h) best = &c;
            r = *best;
            cut = true;
        }
        // The rectangle only shrinks, so a pass without a cut is final.
        if (!cut) break;
    }
    if (r.w <= 0 || r.h <= 0) return {r.x, r.y, 0, 0};
    return r;
}

} // namespace platform
