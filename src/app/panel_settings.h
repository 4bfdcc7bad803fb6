// The panels' widgets <-> the conversion settings (pipeline/conversion_settings.h): which widget
// holds which choice. A new choice that the window offers gets its widget in panels.cpp and its
// line in each function here.
#pragma once

#include <string>

#include "app/data.h"
#include "pipeline/conversion_settings.h"

namespace app {

// rb_deci, cb_dblface, rb_cutting, cb_mirror and cb_defmat.
pipeline::ModelSettings readModelSettings(const Data& data);
// Sets the panels' widgets to the settings (no change is reported).
void showModelSettings(Data& data, const pipeline::ModelSettings& settings);

// cb_anim, cb_material and cb_texpng; the template is templatePath.
pipeline::OutputSettings readOutputSettings(const Data& data, const std::string& templatePath);

// The index of the scale among pipeline::kScales (the rb_deci item), 1 for any other value.
int scaleIndexOf(double scale);
// The scale of rb_deci item index (1 for any other index).
double scaleAt(int index);

} // namespace app
