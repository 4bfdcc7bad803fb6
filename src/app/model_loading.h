#pragma once
// The input settings between the panels and a conversion, and converting the shown model again
// when they change.
#include "app/app.h"
#include "app/data.h"
#include "convert/converted_model.h"

namespace app {

InputSettings readInputSettings(const Data& data);
// Sets the panels' widgets to the settings (no change is reported).
void showInputSettings(Data& data, const InputSettings& settings);
// 10, 1 or 0.1 for the indices 0, 1, 2 (1 for anything else).
double scaleFactor(int scaleIndex);
// "addFaceForDouble" when double-sided, "nomirror" when mirroring is off, then "cut" and the mode
// as two digits.
convert::ConvertOptions convertOptions(const InputSettings& settings);

// When the panels' input settings differ from those the shown model was converted with, converts
// its file again with the new ones, keeping the view. When that fails the panels return to the
// shown model's settings and the reason is printed, so the panels never claim what the preview and
// the next save do not have.
void reconvertOnSettingsChange(App& app, Data& data);

} // namespace app
