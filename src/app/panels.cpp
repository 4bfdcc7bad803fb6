#include "app/panels.h"

#include "platform/status_strip.h"

namespace app {

using namespace platform;

void buildPanels(Platform& p, Data& data, const std::function<void(double)>& setAmbient) {
    const int W = clientWidth(p), H = clientHeight(p);

    PanelHandle main = createPanel(p, "設定");
    addText(*main, "tx_fps", "-");
    addText(*main, "", "fps");
    addText(*main, "", "カウンタ");
    addText(*main, "tx_counter", "-", true);
    addButton(*main, "bt_open1", "入力設定", true);
    addButton(*main, "bt_open2", "プレビュー設定", true);
    addButton(*main, "bt_open3", "出力設定", true);
    addHorizontalLine(*main);
    addRadioButton(*main, "rb_deci", {"10倍する", "1倍する", "0.1倍する"}, 1, true);
    addButton(*main, "bt_open", "開く");
    addButton(*main, "bt_clear", "クリア", true);
    addHorizontalLine(*main);
    addButton(*main, "bt_make", "gpb出力", true);
    {
        Rect r = panelRect(p, *main);
        // Above the status strip.
        movePanel(*main, float(W) - r.w - 4, float(H) - r.h - 4 - statusStripHeight(p));
    }
    showPanel(*main, false);
    data.guis.push_back(main);
    setEnabled(*main, "bt_make", false);

    PanelHandle input = createPanel(p, "入力設定");
    addCheckBox(*input, "cb_dblface", {"両面素材は面追加にする"}, {}, true);
    addCheckBox(*input, "cb_mirror", {"ミラーを適用"}, {0}, true);
    addCheckBox(*input, "cb_defmat", {"材質のない面を白で表示・出力"}, {0}, true);
    addHorizontalLine(*input);
    addText(*input, "", "面分割", true);
    addRadioButton(*input, "rb_cutting", {"単純(軽い)", "扇選択", "射影(重い)"}, 2, true);
    movePanel(*input, 4, 4);
    showPanel(*input, false);
    data.guis.push_back(input);

    PanelHandle preview = createPanel(p, "プレビュー設定");
    addText(*preview, "", "周辺照明");
    addSlider(*preview, "sl_amb", 0.0, 100.0, 50.0);
    addText(*preview, "tx_amb", "0.50", true);
    if (setAmbient) setAmbient(0.5);
    addCheckBox(*preview, "cb_axis", {"グリッド表示"}, {0});
    addButton(*preview, "bt_bgc", "背景色", true);
    addCheckBox(*preview, "cb_wire", {"ワイヤーフレーム表示"}, {});
    addCheckBox(*preview, "cb_rot", {"回転"}, {}, true);
    addCheckBox(*preview, "cb_engine", {"エンジンと同じ表示"}, {}, true);
    {
        Rect r = panelRect(p, *preview);
        movePanel(*preview, float((W - int(r.w)) / 2), 4);
    }
    showPanel(*preview, false);
    data.guis.push_back(preview);

    PanelHandle output = createPanel(p, "出力設定");
    addCheckBox(*output, "cb_material", {".materialを出力"}, {}, true);
    addCheckBox(*output, "cb_anim", {"(アニメーション設定を反映)"}, {}, true);
    addCheckBox(*output, "cb_texpng", {"テクスチャをPNGで出力"}, {0}, true);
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
