#pragma once
// The preview's background as the colour dialog and the settings file hold it (0-255 per
// channel) and as the renderer holds it (0-1).
#include "platform/dialogs.h"
#include "view/renderer3d.h"

namespace app {

// Background from a 0-255 colour (divided by 255), and the current one for the dialog's start.
void applyBackground(const platform::Color8& color, view::Renderer3D& renderer);
platform::Color8 backgroundColor8(const view::Renderer3D& renderer);

} // namespace app
