#include "app/panel_settings.h"

#include <algorithm>

#include "platform/gui.h"

namespace app {

using namespace platform;

int scaleIndexOf(double scale) {
    for (int i = 0; i < 3; ++i)
        if (pipeline::kScales[i] == scale) return i;
    return 1;
}

double scaleAt(int index) {
    return index >= 0 && index < 3 ? pipeline::kScales[index] : 1.0;
}

pipeline::ModelSettings readModelSettings(const Data& data) {
    pipeline::ModelSettings s;
    if (data.guis.size() <= kInputPanel) return s;
    const Panel& input = *data.guis[kInputPanel];
    s.scale = scaleAt(selectedIndex(*data.guis[kMainPanel], "rb_deci"));
    s.doubleSided = itemChecked(input, "cb_dblface");
    s.split = pipeline::SplitMode(std::clamp(selectedIndex(input, "rb_cutting"), 0, 2));
    // Older panels without the box mirror as documents ask.
    s.mirror = !findWidget(input, "cb_mirror") || itemChecked(input, "cb_mirror");
    s.defaultMaterial = !findWidget(input, "cb_defmat") || itemChecked(input, "cb_defmat");
    return s;
}

void showModelSettings(Data& data, const pipeline::ModelSettings& s) {
    if (data.guis.size() <= kInputPanel) return;
    Panel& input = *data.guis[kInputPanel];
    if (Widget* w = findWidget(*data.guis[kMainPanel], "rb_deci")) w->selected = scaleIndexOf(s.scale);
    setChecked(input, "cb_dblface", 0, s.doubleSided);
    if (Widget* w = findWidget(input, "rb_cutting")) w->selected = int(s.split);
    setChecked(input, "cb_mirror", 0, s.mirror);
    setChecked(input, "cb_defmat", 0, s.defaultMaterial);
}

pipeline::OutputSettings readOutputSettings(const Data& data, const std::string& templatePath) {
    pipeline::OutputSettings s;
    s.templatePath = templatePath;
    if (data.guis.size() <= kOutputPanel) return s;
    const Panel& output = *data.guis[kOutputPanel];
    // A disabled box does nothing, whatever its check mark says.
    s.animations = isEnabled(output, "cb_anim") && itemChecked(output, "cb_anim");
    s.material = itemChecked(output, "cb_material");
    s.texturesPng = findWidget(output, "cb_texpng") && itemChecked(output, "cb_texpng");
    return s;
}

} // namespace app
