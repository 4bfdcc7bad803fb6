// A save of the window's shown model done at once, on the test's thread: the same steps as the
// save button (ask for the path, the save job, the lines it prints) without the background worker.
#pragma once

#include "app/file_operations.h"

namespace testsupport {

// True when everything was written; *cancelled tells a cancelled dialog from a failure.
inline bool saveBundle(app::App& app, app::Data& data, bool* cancelled = nullptr) {
    std::optional<app::SaveInput> input = app::saveInputFor(app, data, cancelled);
    if (!input) return false;
    app::JobProgress progress;
    return app::applySaveResult(app, app::runSaveJob(*input, progress), input->bundlePath);
}

} // namespace testsupport
