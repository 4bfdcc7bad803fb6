#pragma once
// Reading and converting a Metasequoia document with the input settings of the panels, apart from
// the window: the open flow and the re-conversion after a settings change share it, and it needs
// nothing of the frame loop, so it can run away from it.
#include "app/app.h"
#include "app/data.h"
#include "convert/converted_model.h"
#include "io/diagnostics.h"
#include "mqo/document.h"

#include <string>
#include <vector>

namespace app {

InputSettings readInputSettings(const Data& data);
// Sets the panels' widgets to the settings (no change is reported).
void showInputSettings(Data& data, const InputSettings& settings);
// 10, 1 or 0.1 for the indices 0, 1, 2 (1 for anything else).
double scaleFactor(int scaleIndex);
// "addFaceForDouble" when double-sided, "nomirror" when mirroring is off, then "cut" and the mode
// as two digits.
convert::ConvertOptions convertOptions(const InputSettings& settings);

struct LoadedModel {
    bool ok = false;
    const char* message = nullptr; // the status message of a failure
    std::string reason;            // why it failed, one line
    io::Diagnostics diagnostics; // what reading and converting noticed
    convert::ConvertedModel model;
    std::vector<mqo::MqoLight> lights; // the document's directional lights, in order
};

// Reads the file and converts it. Nothing of the application changes.
LoadedModel loadModel(const std::string& path, const InputSettings& settings,
                      const convert::TextureLoader& loadTexture);

// Puts a loaded model on show in place of the current one (models, previews, box, the settings it
// was converted with, the document's light, bt_make). No message, no framing.
void showLoadedModel(App& app, Data& data, LoadedModel&& loaded, const InputSettings& settings);

// When the panels' input settings differ from those the shown model was converted with, converts
// its file again with the new ones, keeping the view. When that fails the panels return to the
// shown model's settings and the reason is printed, so the panels never claim what the preview and
// the next save do not have.
void reconvertOnSettingsChange(App& app, Data& data);

} // namespace app
