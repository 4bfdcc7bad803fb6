#include "app/model_loading.h"

#include "app/file_jobs.h"
#include "app/main_scene.h"
#include "app/panel_settings.h"

namespace app {

void reconvertOnSettingsChange(App& app, Data& data) {
    if (data.models.empty()) return;
    if (readModelSettings(data) == data.shownSettings) return;
    const std::string path = data.models.front().sourcePath;
    JobProgress progress;
    OpenResult result = runOpenJob(openInputFor(app, data, path), progress);
    applyOpenResult(app, data, path, result, true);
}

} // namespace app
