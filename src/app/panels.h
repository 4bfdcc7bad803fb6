// The four control panels, built once at start-up, hidden, placed in their corners.
#pragma once

#include "app/data.h"
#include "app/message_catalogue.h"
#include "platform/platform.h"

namespace app {

// Builds panels 0-3, captions in the language of texts, into data.guis (each hidden, moved to its corner from
// the current client size) and sets panelShown to (true, false, false, true). setAmbient is called with 0.5
// right after tx_amb is appended, matching the slider's 50.
void buildPanels(platform::Platform& p, Data& data, const MessageCatalogue& texts,
                 const std::function<void(double)>& setAmbient);

} // namespace app
