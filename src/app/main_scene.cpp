#include "app/main_scene.h"

#include "app/message.h"

namespace app {

using namespace platform;

void postMessage(App& app, Data& data, const std::string& text) {
    Platform* p = &app.platform;
    addMessage(data.messages, text, [p](const std::string& t, int32_t top, Color8 c) {
        drawTextCentred(*p, "Small", t, float(top), c);
    });
}

void MainScene::onEnter() {
    for (size_t i = 0; i < data->guis.size() && i < data->panelShown.size(); ++i)
        showPanel(*data->guis[i], data->panelShown[i]);
}

void MainScene::onUpdate() {
    Data& d = *data;
    Platform& p = app_.platform;
    Panel& main = *d.guis[kMainPanel];

    setText(main, "tx_fps", std::to_string(p.frameRate.fps));
    setText(main, "tx_counter", std::to_string(p.frameRate.frameCount));

    advanceEffects(d.messages, nowMicros());
}

void MainScene::onDraw() {}

} // namespace app
