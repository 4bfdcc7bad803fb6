// The window's text-area lines for a list of diagnostics: one line per kind, in the window's
// language. Skipped animation channels are left out: the bundle builder prints their
// own "Skipped channel ..." lines.
#pragma once

#include <string>
#include <vector>

#include "app/message_catalogue.h"
#include "io/diagnostics.h"

namespace app {

// "<file>: 警告: <what>(<n>件、最初: <where>)" per kind, "情報:" for information.
std::vector<std::string> diagnosticLines(const std::string& fileName, const io::Diagnostics& diagnostics,
                                         const MessageCatalogue& texts);

} // namespace app
