// The main scene: every user action, the preview and the status messages.
#pragma once

#include "app/app.h"

namespace app {

class MainScene : public platform::Scene<Data> {
  public:
    explicit MainScene(App& app) : app_(app) {}
    void onEnter() override;
    void onUpdate() override;
    void onDraw() override;

  private:
    App& app_;
};

// Adds a status message drawn on the app's window.
void postMessage(App& app, Data& data, const std::string& text);

} // namespace app
