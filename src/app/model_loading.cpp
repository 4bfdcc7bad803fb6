#include "app/model_loading.h"

#include "app/file_jobs.h"
#include "app/main_scene.h"
#include "platform/gui.h"

namespace app {

using namespace platform;

InputSettings readInputSettings(const Data& data) {
    InputSettings s;
    if (data.guis.size() <= kInputPanel) return s;
    s.scaleIndex = selectedIndex(*data.guis[kMainPanel], "rb_deci");
    s.doubleSided = itemChecked(*data.guis[kInputPanel], "cb_dblface");
    s.cutting = selectedIndex(*data.guis[kInputPanel], "rb_cutting");
    // Older panels without the box mirror as documents ask.
    s.mirror = !findWidget(*data.guis[kInputPanel], "cb_mirror") ||
               itemChecked(*data.guis[kInputPanel], "cb_mirror");
    return s;
}

void showInputSettings(Data& data, const InputSettings& s) {
    if (data.guis.size() <= kInputPanel) return;
    if (Widget* w = findWidget(*data.guis[kMainPanel], "rb_deci")) w->selected = s.scaleIndex;
    setChecked(*data.guis[kInputPanel], "cb_dblface", 0, s.doubleSided);
    if (Widget* w = findWidget(*data.guis[kInputPanel], "rb_cutting")) w->selected = s.cutting;
    setChecked(*data.guis[kInputPanel], "cb_mirror", 0, s.mirror);
}

double scaleFactor(int scaleIndex) {
    static const double kScales[] = {10.0, 1.0, 0.1};
    return scaleIndex >= 0 && scaleIndex < 3 ? kScales[scaleIndex] : 1.0;
}

convert::ConvertOptions convertOptions(const InputSettings& s) {
    convert::ConvertOptions options;
    if (s.doubleSided) options.push_back("addFaceForDouble");
    if (!s.mirror) options.push_back("nomirror");
    options.push_back("cut" + std::string(s.cutting < 10 ? "0" : "") + std::to_string(s.cutting));
    return options;
}

void reconvertOnSettingsChange(App& app, Data& data) {
    if (data.models.empty()) return;
    if (readInputSettings(data) == data.shownSettings) return;
    const std::string path = data.models.front().sourcePath;
    JobProgress progress;
    OpenResult result = runOpenJob(openInputFor(app, data, path), progress);
    applyOpenResult(app, data, path, result, true);
}

} // namespace app
