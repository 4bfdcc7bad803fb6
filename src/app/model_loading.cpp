#include "app/model_loading.h"

#include "app/main_scene.h"
#include "app/preview_drawing.h"
#include "app/ui_text.h"
#include "app/view_controls.h"
#include "mqo/mqo_file.h"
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

LoadedModel loadModel(const std::string& path, const InputSettings& settings,
                      const convert::TextureLoader& loadTexture) {
    LoadedModel out;
    mqo::MqoDocument document;
    mqo::LoadResult load = mqo::loadMqoFile(path, document);
    if (load.status != mqo::LoadStatus::ok) {
        out.message = load.status == mqo::LoadStatus::cannotOpen ? kMsgOpenFailed : kMsgLoadFailed;
        out.reason = load.reason;
        return out;
    }
    out.diagnostics = std::move(load.diagnostics);
    const convert::TextureLoader loader =
        loadTexture ? loadTexture : convert::TextureLoader(convert::loadTexturePathOnly);
    if (!convert::convertDocument(out.model, scaleFactor(settings.scaleIndex), document,
                                  convertOptions(settings), loader, &out.diagnostics)) {
        out.message = kMsgFailed;
        return out;
    }
    out.lights = document.scene.dirlights;
    out.ok = true;
    return out;
}

void showLoadedModel(App& app, Data& data, LoadedModel&& loaded, const InputSettings& settings) {
    data.models.clear();
    data.previews.clear();
    convert::PreviewModel preview;
    convert::buildPreviewModel(loaded.model, preview);
    preview.model = 0;
    data.models.push_back(std::move(loaded.model));
    data.previews.push_back(std::move(preview));
    data.shownSettings = settings;
    mqo::MqoDocument lights;
    lights.scene.dirlights = std::move(loaded.lights);
    applyDocumentLights(lights, app.renderer);
    if (data.guis.size() > kMainPanel) setEnabled(*data.guis[kMainPanel], "bt_make", true);
}

// The reason line of a failure starts with the file name, so that it fits beside the panels.
static std::string fileNameOf(const std::string& path) {
    size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

void reconvertOnSettingsChange(App& app, Data& data) {
    if (data.models.empty()) return;
    const InputSettings now = readInputSettings(data);
    if (now == data.shownSettings) return;
    const std::string path = data.models.front().sourcePath;
    LoadedModel loaded = loadModel(path, now, app.loadTexture);
    clearPrint(app.platform);
    if (!loaded.ok) {
        showInputSettings(data, data.shownSettings);
        postMessage(app, data, loaded.message);
        if (!loaded.reason.empty()) printLine(app.platform, fileNameOf(path) + ": " + loaded.reason);
        return;
    }
    for (const io::DiagnosticGroup& group : io::groupByKind(loaded.diagnostics))
        printLine(app.platform, fileNameOf(path) + ": " + io::describeGroup(group));
    showLoadedModel(app, data, std::move(loaded), now);
    modelChanged(app, data, false);
    postMessage(app, data, kMsgShown);
}

} // namespace app
