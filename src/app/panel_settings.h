// The panels' widgets <-> the conversion settings (pipeline/conversion_settings.h), for every row
// of pipeline::optionTable() that names a widget: which widget holds which choice comes from the
// table, and what a widget's state means from its kind (a check box: "yes", or a choice's first
// value; a radio button: the value of its item).
#pragma once

#include <string>

#include "app/data.h"
#include "pipeline/conversion_settings.h"

namespace app {

// Every choice the panels show; a widget the panels lack leaves its default. disabledAsDefault:
// a disabled widget does nothing, whatever its check mark says (its setting keeps its default).
pipeline::ConversionSettings readPanelSettings(const Data& data, bool disabledAsDefault);
// Sets the widgets of every choice to the settings (no change is reported); modelOnly: only those
// that change the converted model (the main and input panels).
void showPanelSettings(Data& data, const pipeline::ConversionSettings& settings, bool modelOnly);

// The choices of the main and input panels.
pipeline::ModelSettings readModelSettings(const Data& data);
// Sets the main and input panels' widgets to the settings.
void showModelSettings(Data& data, const pipeline::ModelSettings& settings);

// The output panel's choices, as a save reads them (a disabled box counts as its default); the
// template is templatePath.
pipeline::OutputSettings readOutputSettings(const Data& data, const std::string& templatePath);

} // namespace app
