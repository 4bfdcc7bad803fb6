#include "pipeline/model_open.h"

#include "convert/default_material.h"
#include "convert/hidden_objects.h"
#include "convert/lathe.h"
#include "gpb/bundle_save.h"
#include "io/path_names.h"
#include "pipeline/model_formats.h"

#include <sys/stat.h>

namespace pipeline {

namespace {

bool hasKind(const io::Diagnostics& diagnostics, const char* kind) {
    for (const io::Diagnostic& entry : diagnostics.entries)
        if (entry.kind == kind) return true;
    return false;
}

// The companion file a document beside its .mqx read (an archive's is one of its members): a plain
// file name, as the rig reader follows no other.
std::string companionBeside(const std::string& path, const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return "";
    if (io::lowerExtension(path) == "mqoz") return "";
    const std::string companion = io::folderOf(path) + name;
    struct stat st {};
    return ::stat(companion.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? companion : "";
}

// As earlier releases read: the first object with BVertex data and everything after it left out.
void stopAtBinaryVertices(mqo::MqoDocument& document, io::Diagnostics& diagnostics) {
    std::vector<mqo::MqoObject>& objects = document.objects;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].binaryVertices) continue;
        io::Diagnostic entry;
        entry.kind = io::kind::kReadingStopped;
        entry.object = objects[i].name;
        entry.text = "reading stopped at an object with binary vertex data (BVertex), as earlier releases "
                     "read; it and everything after it were left out";
        diagnostics.add(std::move(entry));
        objects.erase(objects.begin() + static_cast<ptrdiff_t>(i), objects.end());
        return;
    }
}

} // namespace

OpenedModel openModel(const OpenRequest& request) {
    OpenedModel opened;
    auto fail = [&opened](OpenFailure failure, std::string reason) {
        opened.failure = failure;
        opened.reason = std::move(reason);
        opened.model.clear();
        return std::move(opened);
    };
    auto stopRequested = [&request] { return request.stop && request.stop(); };

    if (request.onStage) request.onStage(OpenStage::reading, 0);
    mqo::MqoDocument document;
    mqo::LoadResult loaded = readModelFile(request.path, document);
    if (loaded.status == mqo::LoadStatus::cannotOpen) return fail(OpenFailure::cannotOpen, loaded.reason);
    if (loaded.status != mqo::LoadStatus::ok) return fail(OpenFailure::notAModel, loaded.reason);
    opened.diagnostics = std::move(loaded.diagnostics);
    if (!request.keepPartial && hasKind(opened.diagnostics, io::kind::kEndsInsideChunk))
        return fail(OpenFailure::damaged, "the document is damaged (it ends inside a chunk)");
    if (stopRequested()) return fail(OpenFailure::stopped, "");
    // Its bundle could not be written: converting it would spend the memory for nothing.
    if (request.forBundle)
        if (std::string problem = gpb::bundleSizeProblem(document); !problem.empty())
            return fail(OpenFailure::tooLarge, problem);

    if (!request.settings.binaryVertices) stopAtBinaryVertices(document, opened.diagnostics);
    if (!request.settings.keepHidden) convert::leaveOutHiddenObjects(document, &opened.diagnostics);
    if (request.settings.lathe) convert::turnLatheObjects(document);
    if (request.onStage) request.onStage(OpenStage::converting, document.objects.size());
    opened.scene = document.scene;
    opened.companion = companionBeside(request.path, document.includeXml);
    // Without a material every face would be left out; the modeller draws them in its default.
    if (request.settings.defaultMaterial) convert::addDefaultMaterial(document, &opened.diagnostics);
    if (!convert::convertDocument(opened.model, request.settings.scale, std::move(document),
                                  convertOptionsOf(request.settings), request.loadTexture,
                                  &opened.diagnostics, request.progress))
        return fail(OpenFailure::stopped, "");
    if (stopRequested()) return fail(OpenFailure::stopped, "");
    return opened;
}

} // namespace pipeline
