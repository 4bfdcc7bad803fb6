/*
 * Compares the panels' settings with the shown model's and requests a reconversion only when they
 * differ.
 */
#include "app/model_loading.h"

#include "app/background_work.h"
#include "app/panel_settings.h"

namespace app {

void reconvertOnSettingsChange(App& app, Data& data) {
    if (!data.model) return;
    if (readModelSettings(data) == data.shownSettings) return;
    requestReconversion(app, data);
}

} // namespace app
