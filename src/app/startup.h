// The first scene: fonts, window settings and panels, and a waiting text while it fades.
#pragma once

#include "app/app.h"

namespace app {

class Startup : public platform::Scene<Data> {
  public:
    explicit Startup(App& app) : app_(app) {}
    void onEnter() override;
    void onUpdate() override;
    void onDraw() override;

  private:
    App& app_;
};

} // namespace app
