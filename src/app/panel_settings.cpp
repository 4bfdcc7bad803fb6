/*
 * Walks the option table in both directions. Reading turns each widget's state into a value text
 * that pipeline::setOption stores in the settings; showing turns the text from row.get back into a
 * check mark or a selected item. The model and output functions are thin wrappers that narrow
 * those two loops or keep one part of their result. No state is held between calls beyond the
 * widgets in data.guis.
 */
#include "app/panel_settings.h"

#include "pipeline/option_table.h"
#include "platform/gui.h"

namespace app {

using namespace platform;

namespace {

// The panel of data.guis that shows a choice, or nullptr.
Panel* panelOf(const Data& data, pipeline::OptionPanel panel) {
    // Starting at size() makes an option that belongs to none of the three panels fail the bound
    // check below, just as a panel that has not been built yet does; both give nullptr.
    size_t index = data.guis.size();
    if (panel == pipeline::OptionPanel::main) index = kMainPanel;
    if (panel == pipeline::OptionPanel::input) index = kInputPanel;
    if (panel == pipeline::OptionPanel::output) index = kOutputPanel;
    return index < data.guis.size() ? data.guis[index].get() : nullptr;
}

bool changesTheModel(const pipeline::OptionRow& row) {
    return row.panel == pipeline::OptionPanel::main || row.panel == pipeline::OptionPanel::input;
}

} // namespace

pipeline::ConversionSettings readPanelSettings(const Data& data, bool disabledAsDefault) {
    pipeline::ConversionSettings s;
    for (const pipeline::OptionRow& row : pipeline::optionTable()) {
        const Panel* panel = panelOf(data, row.panel);
        // A row skipped here or below keeps the value s was constructed with.
        if (!panel || !row.widget || !row.put || !findWidget(*panel, row.widget)) continue;
        if (disabledAsDefault && !isEnabled(*panel, row.widget)) continue;
        const std::vector<std::string_view> values = pipeline::optionValues(row);
        std::string value;
        if (row.widgetKind == pipeline::OptionWidget::checkBox) {
            const bool checked = itemChecked(*panel, row.widget);
            // For a choice with the values {a, b}, a ticked box gives a and an unticked one b.
            // at() throws if such a row has fewer than two values.
            value = row.type == pipeline::OptionType::choice ? std::string(values.at(checked ? 0 : 1))
                                                             : std::string(checked ? "yes" : "no");
        } else if (row.widgetKind == pipeline::OptionWidget::radio) {
            const int item = selectedIndex(*panel, row.widget);
            // A radio button with no item selected has a negative index and leaves the default
            // alone.
            if (item < 0 || size_t(item) >= values.size()) continue;
            value = values[size_t(item)];
        } else {
            continue;
        }
        std::string error;
        pipeline::setOption(row, value, s, error);
    }
    return s;
}

void showPanelSettings(Data& data, const pipeline::ConversionSettings& s, bool modelOnly) {
    for (const pipeline::OptionRow& row : pipeline::optionTable()) {
        if (modelOnly && !changesTheModel(row)) continue;
        Panel* panel = panelOf(data, row.panel);
        if (!panel || !row.widget || !row.get) continue;
        const std::string value = row.get(s);
        if (row.widgetKind == pipeline::OptionWidget::checkBox) {
            const bool checked = row.type == pipeline::OptionType::choice
                                     ? pipeline::choiceIndex(row, value) == 0
                                     : value == "yes";
            setChecked(*panel, row.widget, 0, checked);
        } else if (row.widgetKind == pipeline::OptionWidget::radio) {
            if (Widget* w = findWidget(*panel, row.widget)) w->selected = pipeline::choiceIndex(row, value);
        }
    }
}

pipeline::ModelSettings readModelSettings(const Data& data) {
    return readPanelSettings(data, false).model;
}

void showModelSettings(Data& data, const pipeline::ModelSettings& settings) {
    pipeline::ConversionSettings s;
    // Only the model part of s is filled in. Passing modelOnly keeps the defaults in the rest of s
    // from overwriting the output panel's widgets.
    s.model = settings;
    showPanelSettings(data, s, true);
}

pipeline::OutputSettings readOutputSettings(const Data& data, const std::string& templatePath) {
    pipeline::OutputSettings s = readPanelSettings(data, true).output;
    s.templatePath = templatePath;
    return s;
}

} // namespace app
