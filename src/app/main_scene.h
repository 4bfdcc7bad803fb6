// The main scene: every user action, the preview and the status messages.
#pragma once

#include "app/app.h"
#include "app/file_jobs.h"

#include <optional>

namespace app {

class MainScene : public platform::Scene<Data> {
  public:
    explicit MainScene(App& app) : app_(app) {}
    void onEnter() override;
    void onUpdate() override;
    void onDraw() override;

  private:
    App& app_;
    bool startupFilesOpened_ = false;
    uint64_t lastUpdateMicros_ = 0; // time of the previous update, for the turntable
    bool wasTurning_ = false;       // the turntable turned in the previous update
    std::string shownTitle_;        // the window title last set
};

// Reports the outcome of an action in the status strip and the log (outcome_strip.cpp); subject is
// the file it is about, detail the reason of a failure.
void postMessage(App& app, Data& data, const std::string& text, const std::string& subject = {},
                 const std::string& detail = {});

// The file operations of the main scene (file_operations.cpp).
// Empties the text area and the model lists; disables bt_make.
void clearAll(App& app, Data& data);
// Opens a bundle (extension "gpb" in any case) for listing, anything else as a Metasequoia
// document (.mqo, .mqoz), converted with the panel options and shown. Reports by message; a
// failed open also prints its reason on the text area and leaves the shown model as it was.
void openFile(App& app, Data& data, const std::string& path);
void openBundleFile(App& app, Data& data, const std::string& path);
// Builds the bundle of the first model, asks for the path (suggesting the model's name with .gpb;
// a name typed without an extension gets .gpb) and writes the .gpb (and the .material when
// cb_material is checked). True when everything was written; *cancelled tells a cancelled dialog
// from a failure.
bool saveBundle(App& app, Data& data, bool* cancelled = nullptr);

// The halves of openFile and saveBundle around their jobs (file_jobs.h), shared with the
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

// The lower-cased text after the last "." of the file name, "" when there is none.
std::string fileExtension(const std::string& path);

} // namespace app
