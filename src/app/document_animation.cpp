#include "app/document_animation.h"

#include "app/app.h"
#include "gpb/bundle_builder.h"

#include <cstdio>
#include <unordered_map>

namespace app {

namespace {

// Which document and setting the kept bundle is for: "" when the animations are not shown.
std::string modelKeyFor(const Data& data) {
    if (!data.model || data.guis.size() <= kOutputPanel) return "";
    const platform::Panel& output = *data.guis[kOutputPanel];
    if (!isEnabled(output, "cb_anim") || !itemChecked(output, "cb_anim")) return "";
    const convert::ConvertedModel& model = *data.model;
    char identity[32];
    std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(model.meshes.data()));
    return model.sourcePath + "|" + identity;
}

} // namespace

bool followDocumentAnimation(Data& data) {
    Viewer& v = data.viewer;
    std::string key = modelKeyFor(data);
    if (key == v.modelKey) return false;
    v.modelKey = key;
    v.modelBundle.reset();
    v.modelParents.clear();
    v.modelWorld.clear();
    if (!key.empty()) {
        // Built from the document exactly as the save builds it.
        auto bundle = std::make_unique<gpb::GpbBundle>();
        gpb::buildBundle(*data.model, *bundle, gpb::BuildOptions{.animations = true});
        if (!bundle->animations.list.empty()) {
            std::unordered_map<std::string, int32_t> first;
            for (size_t i = 0; i < bundle->nodes.size(); ++i) {
                const gpb::GpbNode& node = bundle->nodes[i];
                auto it = first.find(node.parentId);
                v.modelParents.push_back(it == first.end() ? -1 : it->second);
                first.emplace(node.id, int32_t(i));
            }
            v.modelBundle = std::move(bundle);
        }
    }
    return true;
}

void poseDocumentAnimation(Viewer& v, const gpb::GpbAnimation* animation, double timeMs) {
    if (!v.modelBundle) return;
    std::vector<gpb::NodePose> poses(v.modelBundle->nodes.size());
    for (size_t i = 0; i < poses.size(); ++i)
        poses[i] = gpb::decomposeTransform(v.modelBundle->nodes[i].transform);
    if (animation) gpb::applyAnimation(*animation, timeMs, v.modelBundle->nodes, poses);
    v.modelWorld = gpb::worldTransforms(poses, v.modelParents);
}

void drawDocumentAnimation(App& app, const Data& data) {
    const Viewer& v = data.viewer;
    if (!data.model) return;
    // Part i is node i + 1 of the built bundle (the root "__MESH__" comes first).
    const view::Mat4 spin = spinMatrix(v.spinAngle);
    std::vector<view::Mat4> matrices;
    for (size_t i = 1; i < v.modelWorld.size(); ++i)
        matrices.push_back(previewMatrix(v.modelWorld[i]) * spin);
    drawModelPosed(app.renderer, *data.model, matrices);
}

} // namespace app
