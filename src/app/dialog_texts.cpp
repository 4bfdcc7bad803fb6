#include "app/dialog_texts.h"

#include "app/ui_text.h"

namespace app {

std::string openDialogTitle(const MessageCatalogue& texts) {
    return tr(texts, kOpenDialogTitle);
}

std::vector<platform::FileFilter> modelOpenFilters(const MessageCatalogue& texts) {
    return {{tr(texts, kFilterOpenable), {"*.mqo", "*.mqoz", "*.gpb"}},
            {tr(texts, kFilterMqo), {"*.mqo"}},
            {tr(texts, kFilterMqoz), {"*.mqoz"}},
            {tr(texts, kFilterGpb), {"*.gpb"}},
            {tr(texts, kFilterAll), {"*"}}};
}

std::string saveDialogTitle(const MessageCatalogue& texts) {
    return tr(texts, kSaveDialogTitle);
}

std::vector<platform::FileFilter> bundleSaveFilters(const MessageCatalogue& texts) {
    return {{tr(texts, kFilterGpb), {"*.gpb"}}};
}

platform::DialogTexts gtkDialogTexts(const MessageCatalogue& texts) {
    return {tr(texts, kBackgroundCaption), tr(texts, kDialogCancel), tr(texts, kDialogOpen),
            tr(texts, kDialogSave)};
}

} // namespace app
