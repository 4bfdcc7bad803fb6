/*
 * Builds the titles, filters and button texts of the file dialogs from the catalogue and the table
 * of file formats. The filters are derived from pipeline::fileFormats(), so a format added there
 * appears in the open dialog, and in the save dialog when its role is bundle.
 */
#include "app/dialog_texts.h"

#include "app/ui_text.h"
#include "pipeline/model_formats.h"

namespace app {

namespace {

// The extension is stored without its dot: "gpb" gives "*.gpb".
std::string patternOf(const pipeline::FileFormat& format) {
    return std::string("*.") + format.extension;
}

} // namespace

std::string openDialogTitle(const MessageCatalogue& texts) {
    return tr(texts, kOpenDialogTitle);
}

std::vector<platform::FileFilter> modelOpenFilters(const MessageCatalogue& texts) {
    platform::FileFilter openable;
    std::vector<platform::FileFilter> each;
    std::string patterns;
    // One pass fills both the combined filter and the single ones, so they cannot list different
    // formats.
    for (const pipeline::FileFormat& format : pipeline::fileFormats()) {
        const std::string pattern = patternOf(format);
        openable.patterns.push_back(pattern);
        // Caption text only, such as "*.a, *.b"; the dialog matches by openable.patterns.
        patterns += (patterns.empty() ? "" : ", ") + pattern;
        each.push_back({trf(texts, format.filterCaption, {pattern}), {pattern}});
    }
    openable.name = trf(texts, kFilterOpenable, {patterns});
    std::vector<platform::FileFilter> filters = {openable};
    filters.insert(filters.end(), each.begin(), each.end());
    filters.push_back({tr(texts, kFilterAll), {"*"}});
    return filters;
}

std::string saveDialogTitle(const MessageCatalogue& texts) {
    return tr(texts, kSaveDialogTitle);
}

std::vector<platform::FileFilter> bundleSaveFilters(const MessageCatalogue& texts) {
    std::vector<platform::FileFilter> filters;
    for (const pipeline::FileFormat& format : pipeline::fileFormats())
        if (format.role == pipeline::FileRole::bundle)
            filters.push_back({trf(texts, format.filterCaption, {patternOf(format)}), {patternOf(format)}});
    return filters;
}

platform::DialogTexts gtkDialogTexts(const MessageCatalogue& texts) {
    // Filled by position, so the order must stay that of the fields of platform::DialogTexts.
    return {tr(texts, kBackgroundCaption), tr(texts, kDialogCancel), tr(texts, kDialogOpen),
            tr(texts, kDialogSave)};
}

} // namespace app
