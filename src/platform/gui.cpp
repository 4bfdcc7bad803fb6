/*
 * Holds panels as plain lists of widgets, with no drawing of its own. The add functions fill a
 * panel, and the queries and setters find widgets by name, quietly doing nothing or returning a
 * neutral value when the name is unknown. Scripted input is queued first and becomes visible as
 * pushed or changed when beginReports runs. The last functions deal with geometry: keeping a panel
 * at its side of a resized window, and computing widget rectangles and the panel's size from font
 * metrics.
 */
#include "platform/gui.h"

#include <algorithm>
#include <cmath>

namespace platform {

static Widget& append(Panel& p, WidgetKind kind, const std::string& name, bool lineBreak) {
    Widget w;
    w.kind = kind;
    w.name = name;
    w.lineBreak = lineBreak;
    p.widgets.push_back(std::move(w));
    // The reference is good only until the next widget is added, as the vector may then move its
    // elements.
    return p.widgets.back();
}

Widget& addText(Panel& p, const std::string& name, const std::string& text, bool lineBreak) {
    Widget& w = append(p, WidgetKind::text, name, lineBreak);
    w.caption = text;
    return w;
}

Widget& addButton(Panel& p, const std::string& name, const std::string& caption, bool lineBreak) {
    Widget& w = append(p, WidgetKind::button, name, lineBreak);
    w.caption = caption;
    return w;
}

Widget& addRadioButton(Panel& p, const std::string& name, std::vector<std::string> items, int selected,
                       bool lineBreak) {
    Widget& w = append(p, WidgetKind::radioButton, name, lineBreak);
    w.items = std::move(items);
    w.selected = selected;
    return w;
}

Widget& addCheckBox(Panel& p, const std::string& name, std::vector<std::string> items,
                    const std::vector<int>& checkedItems, bool lineBreak) {
    Widget& w = append(p, WidgetKind::checkBox, name, lineBreak);
    w.items = std::move(items);
    // Sized from w.items, because the items parameter has been moved from by now.
    w.checked.assign(w.items.size(), false);
    // Indices outside the list are ignored.
    for (int i : checkedItems)
        if (i >= 0 && size_t(i) < w.checked.size()) w.checked[size_t(i)] = true;
    return w;
}

Widget& addSlider(Panel& p, const std::string& name, double minimum, double maximum, double value,
                  bool lineBreak) {
    Widget& w = append(p, WidgetKind::slider, name, lineBreak);
    w.minimum = minimum;
    w.maximum = maximum;
    w.value = value;
    return w;
}

Widget& addHorizontalLine(Panel& p) {
    return append(p, WidgetKind::horizontalLine, "", false);
}

Widget* findWidget(Panel& p, const std::string& name) {
    // Unnamed widgets, such as horizontal lines, are skipped even when the name asked for is
    // empty. With duplicate names the first one added wins.
    for (Widget& w : p.widgets)
        if (!w.name.empty() && w.name == name) return &w;
    return nullptr;
}

const Widget* findWidget(const Panel& p, const std::string& name) {
    for (const Widget& w : p.widgets)
        if (!w.name.empty() && w.name == name) return &w;
    return nullptr;
}

bool buttonPushed(const Panel& p, const std::string& name) {
    const Widget* w = findWidget(p, name);
    return w && w->pushed;
}

bool widgetChanged(const Panel& p, const std::string& name) {
    const Widget* w = findWidget(p, name);
    return w && w->changed;
}

bool itemChecked(const Panel& p, const std::string& name, size_t item) {
    const Widget* w = findWidget(p, name);
    return w && item < w->checked.size() && w->checked[item];
}

int selectedIndex(const Panel& p, const std::string& name) {
    const Widget* w = findWidget(p, name);
    // A missing widget gives 0, the same as a widget with its first item selected.
    return w ? w->selected : 0;
}

void setText(Panel& p, const std::string& name, const std::string& text) {
    if (Widget* w = findWidget(p, name)) w->caption = text;
}

void setEnabled(Panel& p, const std::string& name, bool enabled) {
    if (Widget* w = findWidget(p, name)) w->enabled = enabled;
}

bool isEnabled(const Panel& p, const std::string& name) {
    const Widget* w = findWidget(p, name);
    return w && w->enabled;
}

void setChecked(Panel& p, const std::string& name, size_t item, bool checked) {
    Widget* w = findWidget(p, name);
    if (w && item < w->checked.size()) w->checked[item] = checked;
}

// Only marks the push; buttonPushed sees it after the next beginReports, provided the button is
// enabled at that moment.
void queuePush(Panel& p, const std::string& name) {
    if (Widget* w = findWidget(p, name)) w->pushQueued = true;
}

void queueCheck(Panel& p, const std::string& name, size_t item, bool checked) {
    Widget* w = findWidget(p, name);
    if (w && item < w->checked.size()) {
        // The new state can be read at once; just the changed report waits for beginReports.
        w->checked[item] = checked;
        w->changeQueued = true;
    }
}

void queueSelect(Panel& p, const std::string& name, int index) {
    if (Widget* w = findWidget(p, name)) {
        w->selected = index;
        w->changeQueued = true;
    }
}

void queueSlider(Panel& p, const std::string& name, double value) {
    if (Widget* w = findWidget(p, name)) {
        w->value = value;
        w->changeQueued = true;
    }
}

// Replaces the previous reports with the queued ones, so a push or change is reported until the
// next call and no longer.
void beginReports(Panel& p) {
    for (Widget& w : p.widgets) {
        // A disabled widget takes no action, from a person or from a script.
        w.pushed = w.pushQueued && w.enabled;
        w.changed = w.changeQueued;
        // Cleared for disabled widgets too: a push queued while disabled is dropped, not held back
        // until the widget is enabled.
        w.pushQueued = w.changeQueued = false;
    }
}

void anchorPanel(Panel& p, float panelW, float panelH, float windowW, float windowH) {
    const float cx = p.x + panelW / 2, cy = p.y + panelH / 2;
    // The panel's centre decides: in a window 900 wide, below 300 is left, above 600 is right, and
    // the rest is centre.
    p.anchorX = cx < windowW / 3 ? AnchorX::left : cx > 2 * windowW / 3 ? AnchorX::right : AnchorX::centre;
    p.anchorY = cy < windowH / 2 ? AnchorY::top : AnchorY::bottom;
    p.windowW = windowW;
    p.windowH = windowH;
}

void followWindowSize(Panel& p, float panelW, float panelH, float windowW, float windowH) {
    // A window without area, such as a minimised one, must not disturb the stored size or
    // position.
    if (windowW <= 0 || windowH <= 0) return;
    // No size recorded yet: there is nothing to compare with, so the panel stays put and its
    // anchors are taken from where it is.
    if (p.windowW <= 0 || p.windowH <= 0) {
        anchorPanel(p, panelW, panelH, windowW, windowH);
        return;
    }
    if (windowW == p.windowW && windowH == p.windowH) return;
    // Growing from 800 to 1000 wide moves a right-anchored panel by 200 and a centred one by 100;
    // a left-anchored one stays.
    const float dw = windowW - p.windowW, dh = windowH - p.windowH;
    if (p.anchorX == AnchorX::right) p.x += dw;
    if (p.anchorX == AnchorX::centre) p.x = std::floor(p.x + dw / 2);
    if (p.anchorY == AnchorY::bottom) p.y += dh;
    // At least part of the title bar stays inside, so the panel can always be dragged back.
    p.x = std::clamp(p.x, std::min(0.0f, 40.0f - panelW), std::max(0.0f, windowW - 40.0f));
    // The title bar is at the top edge, so y may not go negative; in a window 600 high it stays
    // within 0 to 580.
    p.y = std::clamp(p.y, 0.0f, std::max(0.0f, windowH - 20.0f));
    p.windowW = windowW;
    p.windowH = windowH;
}

// Places widgets from left to right in rows, with coordinates relative to the content area: window
// padding and title height enter only the final size. The entries of widgets and items match
// p.widgets by index.
PanelLayout layoutPanel(const Panel& p, const GuiMetrics& m) {
    PanelLayout out;
    out.widgets.resize(p.widgets.size());
    out.items.resize(p.widgets.size());
    auto textW = [&](const std::string& s) { return m.textWidth ? m.textWidth(s) : 0.0f; };
    float frameH = m.fontSize + 2 * m.framePadY;
    float box = frameH; // check box square and radio circle use the frame height

    float x = 0, y = 0, rowH = 0, maxW = 0;
    bool rowEmpty = true;
    auto newRow = [&] {
        // Closing an empty row adds no height, so a line break followed by a horizontal line
        // leaves no double gap.
        if (!rowEmpty) {
            y += rowH + m.itemSpacingY;
        }
        x = 0;
        rowH = 0;
        rowEmpty = true;
    };
    for (size_t i = 0; i < p.widgets.size(); ++i) {
        const Widget& w = p.widgets[i];
        float ww = 0, wh = 0;
        switch (w.kind) {
        case WidgetKind::text:
            ww = textW(w.caption);
            // A named text can be changed through setText; the minimum width keeps its neighbours
            // from shifting while the text is short.
            if (!w.name.empty()) ww = std::max(ww, m.minNamedTextWidth);
            wh = frameH; // texts align with framed widgets on the same row
            break;
        case WidgetKind::button:
            ww = textW(w.caption) + 2 * m.framePadX;
            wh = frameH;
            break;
        case WidgetKind::checkBox:
        case WidgetKind::radioButton: {
            float iy = 0;
            for (size_t k = 0; k < w.items.size(); ++k) {
                float iw = box + m.innerSpacingX + textW(w.items[k]);
                // Positions are relative to the widget for now, since its place in the row is
                // settled after the switch.
                out.items[i].push_back({0, iy, iw, frameH});
                ww = std::max(ww, iw);
                iy += frameH + m.itemSpacingY;
            }
            // The last item has no gap after it: three items of height 20 with spacing 4 end at 72
            // - 4 = 68.
            wh = w.items.empty() ? frameH : iy - m.itemSpacingY;
            break;
        }
        case WidgetKind::slider:
            ww = m.sliderWidth;
            wh = frameH;
            break;
        case WidgetKind::horizontalLine:
            // A line gets a row to itself, so the current row is closed before it and its own row
            // after it. Its width stays 0 until the widest row is known.
            newRow();
            out.widgets[i] = {0, y, 0, 1};
            rowH = 1;
            rowEmpty = false;
            newRow();
            continue;
        }
        if (!rowEmpty) x += m.itemSpacingX;
        out.widgets[i] = {x, y, ww, wh};
        // Shifts the item rectangles to the widget's final place; for kinds without items the list
        // is empty.
        for (Rect& r : out.items[i]) {
            r.x += x;
            r.y += y;
        }
        x += ww;
        rowH = std::max(rowH, wh);
        maxW = std::max(maxW, x);
        rowEmpty = false;
        if (w.lineBreak) newRow();
    }
    // After a closed row y already includes the spacing for a next one, which is taken off again:
    // a single row of 20 with spacing 4 leaves y at 24 and a height of 20. An open row has not
    // been added to y yet.
    float contentH = rowEmpty ? (y > 0 ? y - m.itemSpacingY : 0) : y + rowH;
    // Horizontal lines span the content width.
    for (size_t i = 0; i < p.widgets.size(); ++i)
        if (p.widgets[i].kind == WidgetKind::horizontalLine) out.widgets[i].w = maxW;
    // Whole pixels, so that a panel placed against a corner ends exactly at its margin.
    out.width =
        std::ceil(std::max(maxW + 2 * m.windowPadX, textW(p.title) + 2 * m.framePadX + 2 * m.windowPadX));
    out.height = std::ceil(m.titleHeight + contentH + 2 * m.windowPadY);
    return out;
}

} // namespace platform
