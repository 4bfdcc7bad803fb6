#pragma once
// The window's file operations: open a document or a bundle, save the shown model's bundle, clear
// what is shown. Each is split around its job (file_jobs.h): the part before reads the panels and
// asks for paths, the job does the work, the part after shows or reports the outcome.
#include "app/app.h"
#include "app/file_jobs.h"

#include <optional>
#include <string>

namespace app {

// Empties the text area and the model lists; disables bt_make.
void clearAll(App& app, Data& data);
// Opens a bundle (extension "gpb" in any case) for listing, anything else as a Metasequoia
// document (.mqo, .mqoz), converted with the panel options and shown. Reports by message; a
// failed open also prints its reason on the text area and leaves the shown model as it was.
void openFile(App& app, Data& data, const std::string& path);
void openBundleFile(App& app, Data& data, const std::string& path);
// The halves of openFile and of a save around their jobs (file_jobs.h), shared with the
// background flow. openInputFor reads the panel options; applyOpenResult replaces the old model
// with the new one, or reports why there is none and keeps the old one (a reconversion after a
// settings change keeps the view, and on failure puts the panels back to the shown model's
// settings). saveInputFor asks for the path (nullopt when there is no model or the dialog was
// cancelled, *cancelled telling which); applySaveResult prints the job's diagnostics in the
// window's wording, then its other lines.
OpenInput openInputFor(App& app, Data& data, const std::string& path);
void applyOpenResult(App& app, Data& data, const std::string& path, OpenResult& result,
                     bool reconversion = false);
std::optional<SaveInput> saveInputFor(App& app, Data& data, bool* cancelled = nullptr);
// The same for opening a bundle: the listing, the view and the outline replace what was shown, or
// a bundle that cannot be read leaves it and says why.
BundleOpenInput bundleOpenInputFor(App& app, const std::string& path);
void applyBundleOpenResult(App& app, Data& data, const std::string& path, BundleOpenResult& result);
bool applySaveResult(App& app, const SaveResult& result, const std::string& bundlePath);
// The outcome of a save in the strip and the log, with its lines; true when it was written.
bool reportSaveResult(App& app, Data& data, const SaveResult& result, const std::string& bundlePath);

} // namespace app
