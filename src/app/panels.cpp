#include "app/panels.h"

#include "app/ui_text.h"
#include "platform/status_strip.h"

namespace app {

using namespace platform;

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
    addRadioButton(*main, "rb_deci", {t(kScaleTimes10), t(kScaleTimes1), t(kScaleTimesTenth)}, 1, true);
    addButton(*main, "bt_open", t(kOpenCaption));
    addButton(*main, "bt_clear", t(kClearCaption), true);
    addHorizontalLine(*main);
    addButton(*main, "bt_make", t(kSaveCaption), true);
    {
        Rect r = panelRect(p, *main);
        // Above the status strip.
        movePanel(*main, float(W) - r.w - 4, float(H) - r.h - 4 - statusStripHeight(p));
    }
    showPanel(*main, false);
    data.guis.push_back(main);
    setEnabled(*main, "bt_make", false);

    PanelHandle input = createPanel(p, t(kInputPanelTitle));
    addCheckBox(*input, "cb_dblface", {t(kDoubleSidedCaption)}, {}, true);
    addCheckBox(*input, "cb_mirror", {t(kMirrorCaption)}, {0}, true);
    addCheckBox(*input, "cb_defmat", {t(kDefaultMaterialCaption)}, {0}, true);
    addHorizontalLine(*input);
    addText(*input, "", t(kSplitCaption), true);
    addRadioButton(*input, "rb_cutting", {t(kSplitSimple), t(kSplitBestFan), t(kSplitProjection)}, 2, true);
    movePanel(*input, 4, 4);
    showPanel(*input, false);
    data.guis.push_back(input);

    PanelHandle preview = createPanel(p, t(kPreviewPanelTitle));
    addText(*preview, "", t(kAmbientCaption));
    addSlider(*preview, "sl_amb", 0.0, 100.0, 50.0);
    addText(*preview, "tx_amb", "0.50", true);
    if (setAmbient) setAmbient(0.5);
    addCheckBox(*preview, "cb_axis", {t(kGridCaption)}, {0});
    addButton(*preview, "bt_bgc", t(kBackgroundCaption), true);
    addCheckBox(*preview, "cb_wire", {t(kWireframeCaption)}, {});
    addCheckBox(*preview, "cb_rot", {t(kTurntableCaption)}, {}, true);
    addCheckBox(*preview, "cb_engine", {t(kEngineLookCaption)}, {}, true);
    {
        Rect r = panelRect(p, *preview);
        movePanel(*preview, float((W - int(r.w)) / 2), 4);
    }
    showPanel(*preview, false);
    data.guis.push_back(preview);

    PanelHandle output = createPanel(p, t(kOutputPanelTitle));
    addCheckBox(*output, "cb_material", {t(kMaterialCaption)}, {}, true);
    addCheckBox(*output, "cb_anim", {t(kAnimationsCaption)}, {}, true);
    addCheckBox(*output, "cb_texpng", {t(kPngTexturesCaption)}, {0}, true);
    setChecked(*output, "cb_material", 0, true);
    setChecked(*output, "cb_anim", 0, false);
    setEnabled(*output, "cb_anim", false);
    {
        Rect r = panelRect(p, *output);
        movePanel(*output, float(W) - r.w - 4, 4);
    }
    showPanel(*output, false);
    data.guis.push_back(output);

    data.panelShown = {true, false, false, true};
}

} // namespace app
