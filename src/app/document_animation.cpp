/*
 * Keeps a bundle built from the open document, poses its nodes at a given time and draws the
 * document's parts in those poses. followDocumentAnimation decides through a key whether the kept
 * bundle still fits and rebuilds or drops it; poseDocumentAnimation then computes world matrices
 * and skinned meshes, and drawDocumentAnimation only reads them. All state is in the Viewer.
 * Parts, meshes and nodes are matched by index, with the nodes shifted by one for the root.
 */
#include "app/document_animation.h"

#include "app/app.h"
#include "gpb/bundle_builder.h"
#include "gpb/skin_pose.h"

#include <cstdio>
#include <unordered_map>

namespace app {

namespace {

// Which document and setting the kept bundle is for: "" when the animations are not shown.
std::string modelKeyFor(const Data& data) {
    // The size test makes the index into guis valid: kOutputPanel is 3, so four panels are needed.
    if (!data.model || data.guis.size() <= kOutputPanel) return "";
    const platform::Panel& output = *data.guis[kOutputPanel];
    if (!isEnabled(output, "cb_anim") || !itemChecked(output, "cb_anim")) return "";
    const convert::ConvertedModel& model = *data.model;
    char identity[32];
    // The path stays the same when a file is converted again, so the key also carries the address
    // of the model's mesh array.
    std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(model.meshes.data()));
    return model.sourcePath + "|" + identity;
}

// The skinned parts moved by their joints in the kept poses. Part i is node i + 1, and the
// bundle's meshes are built from the parts' meshes vertex for vertex.
void poseDocumentSkins(Viewer& v, const convert::ConvertedModel& model) {
    // One null per part first: every part skipped below keeps its null, and the list stays indexed
    // by part.
    v.modelPosed.assign(model.parts.size(), nullptr);
    if (!v.modelBundle) return;
    const gpb::GpbBundle& bundle = *v.modelBundle;
    std::unordered_map<std::string, size_t> meshById;
    // Stored with the "#" that a node's meshRef carries, so the two compare directly. For a
    // repeated id the first mesh stays.
    for (size_t m = 0; m < bundle.meshes.size(); ++m) meshById.emplace("#" + bundle.meshes[m].id, m);
    std::vector<float> moved;
    for (size_t i = 0; i < model.parts.size() && i + 1 < bundle.nodes.size() && i < model.meshes.size();
         ++i) {
        const gpb::GpbNode& node = bundle.nodes[i + 1];
        auto mesh = meshById.find(node.meshRef);
        if (!node.hasSkin || mesh == meshById.end() || !model.meshes[i]) continue;
        const std::vector<gpb::Matrix16> palette = gpb::skinPalette(node.skin, bundle.nodes, v.modelWorld);
        if (!gpb::skinnedPositionsAndNormals(bundle.meshes[mesh->second], palette, moved)) continue;
        const convert::MeshData& rest = *model.meshes[i];
        // Six floats per vertex, position then normal: 100 vertices need 600. With any other size
        // the part stays null.
        if (moved.size() != rest.vertices.size() * 6) continue;
        // A new mesh is filled because the shown model is shared with save jobs and must not
        // change. Copying the vertices whole keeps their other fields.
        auto posed = std::make_shared<convert::MeshData>();
        posed->vertices = rest.vertices;
        posed->indices = rest.indices;
        for (size_t k = 0; k < posed->vertices.size(); ++k) {
            const float* p = moved.data() + k * 6; // the bundle's z is the model's -z
            posed->vertices[k].position = {p[0], p[1], -p[2]};
            posed->vertices[k].normal = {p[3], p[4], -p[5]};
        }
        v.modelPosed[i] = std::move(posed);
    }
}

} // namespace

bool followDocumentAnimation(Data& data) {
    Viewer& v = data.viewer;
    std::string key = modelKeyFor(data);
    if (key == v.modelKey) return false;
    // Kept even if the bundle turns out to have no animations; otherwise the document would be
    // built again on every call.
    v.modelKey = key;
    v.modelBundle.reset();
    v.modelParents.clear();
    v.modelWorld.clear();
    v.modelPosed.clear();
    if (!key.empty()) {
        // Built from the document exactly as the save builds it.
        auto bundle = std::make_unique<gpb::GpbBundle>();
        gpb::buildBundle(*data.model, *bundle, gpb::BuildOptions{.animations = true});
        if (!bundle->animations.list.empty()) {
            std::unordered_map<std::string, int32_t> first;
            for (size_t i = 0; i < bundle->nodes.size(); ++i) {
                const gpb::GpbNode& node = bundle->nodes[i];
                auto it = first.find(node.parentId);
                // Looked up before the node's own id is entered, so a parent's index is below its
                // child's. An unknown or empty parent, or one that comes later, gives -1.
                v.modelParents.push_back(it == first.end() ? -1 : it->second);
                first.emplace(node.id, int32_t(i));
            }
            v.modelBundle = std::move(bundle);
        }
    }
    return true;
}

void poseDocumentAnimation(Viewer& v, const gpb::GpbAnimation* animation, double timeMs,
                           const convert::ConvertedModel* model) {
    if (!v.modelBundle) return;
    std::vector<gpb::NodePose> poses(v.modelBundle->nodes.size());
    for (size_t i = 0; i < poses.size(); ++i)
        poses[i] = gpb::decomposeTransform(v.modelBundle->nodes[i].transform);
    if (animation) gpb::applyAnimation(*animation, timeMs, v.modelBundle->nodes, poses);
    // Must come before poseDocumentSkins, which builds its joint palettes from modelWorld.
    v.modelWorld = gpb::worldTransforms(poses, v.modelParents);
    // Without a model no skinned mesh of an earlier pose may remain.
    v.modelPosed.clear();
    if (model) poseDocumentSkins(v, *model);
}

void drawDocumentAnimation(App& app, const Data& data) {
    const Viewer& v = data.viewer;
    if (!data.model) return;
    // Part i is node i + 1 of the built bundle (the root "__MESH__" comes first).
    const view::Mat4 spin = spinMatrix(v.spinAngle);
    std::vector<view::Mat4> matrices;
    // Starting at 1 leaves out the root, so matrices[i] belongs to part i.
    for (size_t i = 1; i < v.modelWorld.size(); ++i)
        matrices.push_back(previewMatrix(v.modelWorld[i]) * spin);
    drawModelPosed(app.renderer, *data.model, matrices, &v.modelPosed);
}

} // namespace app
