/*
 * Creates the main, input, preview and output panels in that order and appends each to data.guis,
 * so the order of the blocks fixes the index by which a panel is found later. Widgets that stand
 * for a conversion option take their name, captions and first state from the option table through
 * addChoice; the others are spelled out here. Each panel is filled before it is measured and
 * moved, and hidden before it is appended.
 */
#include "app/panels.h"

#include "app/ui_text.h"
#include "pipeline/option_table.h"
#include "platform/status_strip.h"

namespace app {

using namespace platform;

namespace {

// The widget of the conversion choice named option in the option table: its name, its captions
// in the language of texts, and the default settings' state.
void addChoice(Panel& panel, const char* option, const MessageCatalogue& texts) {
    // The pointer is dereferenced at once, so option must be the name of a row in the table, and
    // that row needs a widget and a getter.
    const pipeline::OptionRow& row = *pipeline::findOption(option);
    std::vector<std::string> captions;
    for (const char* caption : row.captions) captions.push_back(tr(texts, caption));
    const std::string value = row.get(pipeline::ConversionSettings{});
    // For a radio button this is the item selected at first; for a check box 0 means ticked. A
    // flag that defaults to yes gives 0 and one that defaults to no gives -1, while a choice gives
    // the position of its default value, so a box starts ticked only when that is the first value.
    const int index = row.type == pipeline::OptionType::choice ? pipeline::choiceIndex(row, value)
                      : value == "yes"                         ? 0
                                                               : -1;
    if (row.widgetKind == pipeline::OptionWidget::radio)
        addRadioButton(panel, row.widget, std::move(captions), index, true);
    else
        addCheckBox(panel, row.widget, std::move(captions),
                    index == 0 ? std::vector<int>{0} : std::vector<int>{}, true);
}

} // namespace

void buildPanels(Platform& p, Data& data, const MessageCatalogue& texts,
                 const std::function<void(double)>& setAmbient) {
    auto t = [&texts](const char* id) { return tr(texts, id); };
    const int W = clientWidth(p), H = clientHeight(p);

    PanelHandle main = createPanel(p, t(kMainPanelTitle));
    addText(*main, "tx_fps", "-");
    addText(*main, "", t(kFpsCaption));
    addText(*main, "", t(kCounterCaption));
    addText(*main, "tx_counter", "-", true);
    addButton(*main, "bt_open1", t(kInputPanelTitle), true);
    addButton(*main, "bt_open2", t(kPreviewPanelTitle), true);
    addButton(*main, "bt_open3", t(kOutputPanelTitle), true);
    addHorizontalLine(*main);
    addChoice(*main, "scale", texts);
    addButton(*main, "bt_open", t(kOpenCaption));
    addButton(*main, "bt_clear", t(kClearCaption), true);
    addHorizontalLine(*main);
    addButton(*main, "bt_make", t(kSaveCaption), true);
    {
        // Taken after the last widget is in, so that the size is that of the filled panel. With W
        // = 1280 and a panel 200 wide, x becomes 1280 - 200 - 4 = 1076.
        Rect r = panelRect(p, *main);
        // Above the status strip.
        movePanel(*main, float(W) - r.w - 4, float(H) - r.h - 4 - statusStripHeight(p));
    }
    showPanel(*main, false);
    data.guis.push_back(main);
    setEnabled(*main, "bt_make", false);

    PanelHandle input = createPanel(p, t(kInputPanelTitle));
    addChoice(*input, "double-sided", texts);
    addChoice(*input, "mirror", texts);
    addChoice(*input, "skin", texts);
    addChoice(*input, "default-material", texts);
    addChoice(*input, "keep-hidden", texts);
    addChoice(*input, "smooth-by-facet", texts);
    addChoice(*input, "split-around-holes", texts);
    addHorizontalLine(*input);
    addText(*input, "", t(kSplitCaption), true);
    addChoice(*input, "split", texts);
    movePanel(*input, 4, 4);
    showPanel(*input, false);
    data.guis.push_back(input);

    PanelHandle preview = createPanel(p, t(kPreviewPanelTitle));
    addText(*preview, "", t(kAmbientCaption));
    addSlider(*preview, "sl_amb", 0.0, 100.0, 50.0);
    addText(*preview, "tx_amb", "0.50", true);
    // Calling an empty std::function throws, so a caller that passes none is skipped. The 0.5, the
    // slider's 50 of 100 and the text "0.50" must be changed together.
    if (setAmbient) setAmbient(0.5);
    // The last list names the ticked items: {0} starts the grid switched on, and the empty lists
    // of the boxes below start them switched off.
    addCheckBox(*preview, "cb_axis", {t(kGridCaption)}, {0});
    addButton(*preview, "bt_bgc", t(kBackgroundCaption), true);
    addCheckBox(*preview, "cb_wire", {t(kWireframeCaption)}, {});
    addCheckBox(*preview, "cb_rot", {t(kTurntableCaption)}, {}, true);
    addCheckBox(*preview, "cb_engine", {t(kEngineLookCaption)}, {}, true);
    {
        Rect r = panelRect(p, *preview);
        // Centred with whole numbers: W = 1280 and a width of 301 give 979 / 2 = 489.
        movePanel(*preview, float((W - int(r.w)) / 2), 4);
    }
    showPanel(*preview, false);
    data.guis.push_back(preview);

    PanelHandle output = createPanel(p, t(kOutputPanelTitle));
    addChoice(*output, "material", texts);
    addChoice(*output, "animations", texts);
    addChoice(*output, "textures", texts);
    // Animations are offered once F1 has shown how they are described.
    setEnabled(*output, "cb_anim", false);
    {
        Rect r = panelRect(p, *output);
        movePanel(*output, float(W) - r.w - 4, 4);
    }
    showPanel(*output, false);
    data.guis.push_back(output);

    // The entries follow the order of the push_back calls above. Only the flags are set here; the
    // panels themselves remain hidden.
    data.panelShown = {true, false, false, true};
}

} // namespace app
