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
    bool startupFilesOpened_ = false;
    uint64_t lastUpdateMicros_ = 0; // time of the previous update, for the turntable
    bool wasTurning_ = false;       // the turntable turned in the previous update
    std::string shownTitle_;        // the window title last set
};

// Reports the outcome of an action in the status strip and the log (outcome_strip.cpp); subject is
// the file it is about, detail the reason of a failure.
void postMessage(App& app, Data& data, const std::string& text, const std::string& subject = {},
                 const std::string& detail = {});

} // namespace app
