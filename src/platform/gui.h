// GUI panels as a retained model: each panel is an ordered list of widgets that the platform draws
// with Dear ImGui every frame. A push or change seen while drawing a frame is reported (pushed /
// changed) to the update of the next frame; tests press and toggle through the same model.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class WidgetKind { text, button, radioButton, checkBox, slider, horizontalLine };

struct Widget {
    WidgetKind kind = WidgetKind::text;
    std::string name;                                 // "" for unnamed widgets
    std::string caption;                              // text or button caption
    std::vector<std::string> items;                   // radio button / check box labels
    int selected = 0;                                 // radio button
    std::vector<bool> checked;                        // check box, one per item
    double value = 0.0, minimum = 0.0, maximum = 1.0; // slider
    bool enabled = true;
    bool lineBreak = false;    // a line break follows the widget
    bool pushed = false;       // button clicked in the previous drawn frame
    bool changed = false;      // radio / check box / slider changed in the previous drawn frame
    bool pushQueued = false;   // set by queuePush: reported like a click at the next update
    bool changeQueued = false; // set by queueCheck / queueSelect / queueSlider
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Which part of the window a panel keeps its distance to when the window is resized.
enum class AnchorX { left, centre, right };
enum class AnchorY { top, bottom };

struct Panel {
    std::string title;
    std::vector<Widget> widgets;
    float x = 0, y = 0; // top left corner in window pixels
    bool shown = true;
    int id = 0; // unique per platform, keeps ImGui ids apart
    // Set from the panel's place the first time it is drawn and after each drag: the nearest
    // corner (or the top or bottom centre).
    AnchorX anchorX = AnchorX::left;
    AnchorY anchorY = AnchorY::top;
    float windowW = 0, windowH = 0;       // window size x, y were placed for; 0 = not yet anchored
    float drawnX = -1e9f, drawnY = -1e9f; // where the panel was last drawn
};

using PanelHandle = std::shared_ptr<Panel>;

// Builders: append a widget and return it.
Widget& addText(Panel& p, const std::string& name, const std::string& text, bool lineBreak = false);
Widget& addButton(Panel& p, const std::string& name, const std::string& caption, bool lineBreak = false);
Widget& addRadioButton(Panel& p, const std::string& name, std::vector<std::string> items, int selected,
                       bool lineBreak = false);
Widget& addCheckBox(Panel& p, const std::string& name, std::vector<std::string> items,
                    const std::vector<int>& checkedItems, bool lineBreak = false);
Widget& addSlider(Panel& p, const std::string& name, double minimum, double maximum, double value,
                  bool lineBreak = false);
Widget& addHorizontalLine(Panel& p);

// Look-ups by name; nullptr when the panel has no widget of that name.
Widget* findWidget(Panel& p, const std::string& name);
const Widget* findWidget(const Panel& p, const std::string& name);

// Convenience reads that treat a missing widget as "nothing happened".
bool buttonPushed(const Panel& p, const std::string& name);
bool widgetChanged(const Panel& p, const std::string& name);
bool itemChecked(const Panel& p, const std::string& name, size_t item = 0);
int selectedIndex(const Panel& p, const std::string& name);
void setText(Panel& p, const std::string& name, const std::string& text);
void setEnabled(Panel& p, const std::string& name, bool enabled);
bool isEnabled(const Panel& p, const std::string& name);
void setChecked(Panel& p, const std::string& name, size_t item, bool checked);

// Automation (tests): act as a click would; reported to the update after the next frame is drawn.
void queuePush(Panel& p, const std::string& name);
void queueCheck(Panel& p, const std::string& name, size_t item, bool checked);
void queueSelect(Panel& p, const std::string& name, int index);
void queueSlider(Panel& p, const std::string& name, double value);
// Turns this frame's queued actions into reports and clears last frame's (done before drawing).
void beginReports(Panel& p);

// Chooses the anchor from where the panel is: left, centre or right third of the window by the
// panel's centre, and top or bottom half; remembers the window size.
void anchorPanel(Panel& p, float panelW, float panelH, float windowW, float windowH);
// Moves the panel with its anchor when the window size changed since it was placed, so that it
// keeps its distance to its corner; then keeps its title bar reachable inside the window.
void followWindowSize(Panel& p, float panelW, float panelH, float windowW, float windowH);

// Sizes the layout is computed from (taken from the ImGui style and font at run time).
struct GuiMetrics {
    float fontSize = 16;
    float framePadX = 4, framePadY = 3;
    float itemSpacingX = 8, itemSpacingY = 4;
    float innerSpacingX = 4;
    float windowPadX = 8, windowPadY = 8;
    float titleHeight = 22;
    float sliderWidth = 120;
    float minNamedTextWidth = 0; // room kept for texts the program rewrites (counters)
    std::function<float(const std::string&)> textWidth;
};

// Widget rectangles relative to the panel's content origin, and the whole panel size (title bar,
// padding and contents). Widgets flow left to right; a line break, a horizontal line or the end
// starts a new row. Radio button items stack vertically.
struct PanelLayout {
    std::vector<Rect> widgets;
    std::vector<std::vector<Rect>> items; // per widget: item rectangles (radio buttons)
    float width = 0, height = 0;
};
PanelLayout layoutPanel(const Panel& p, const GuiMetrics& m);

} // namespace platform
