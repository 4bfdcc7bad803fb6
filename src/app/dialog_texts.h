// What the window's dialogs say, in the window's language: the open dialog's title and filters
// (every kind the window opens first, the default; then one filter per kind and every file), the
// save dialog's, and the texts the GTK dialogs take once (platform::DialogTexts).
#pragma once

#include "app/message_catalogue.h"
#include "platform/dialogs.h"

#include <string>
#include <vector>

namespace app {

std::string openDialogTitle(const MessageCatalogue& texts);
std::vector<platform::FileFilter> modelOpenFilters(const MessageCatalogue& texts);

std::string saveDialogTitle(const MessageCatalogue& texts);
std::vector<platform::FileFilter> bundleSaveFilters(const MessageCatalogue& texts);

platform::DialogTexts gtkDialogTexts(const MessageCatalogue& texts);

} // namespace app
