// The first scene: fonts, window settings and panels; it hands over to the main scene at once.
#pragma once

#include "app/app.h"

namespace app {

// Registers the font assets "Medium" (32 px) and "Small" (16 px), M+ 1p black with outlines.
void registerAppFonts(platform::Platform& p);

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
