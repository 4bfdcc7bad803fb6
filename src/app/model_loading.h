#pragma once
// Converting the shown model again when the panels' input settings change.
#include "app/app.h"
#include "app/data.h"

namespace app {

// When the panels' input settings differ from those the shown model was converted with, converts
// its file again with the new ones (in the background when it is large), keeping the view. When that fails
// the panels return to the shown model's settings and the reason is printed, so the panels never claim what
// the preview and the next save do not have.
void reconvertOnSettingsChange(App& app, Data& data);

} // namespace app
