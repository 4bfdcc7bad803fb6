/*
 * Builds the tree of rows that outlines a loaded bundle: nodes with their meshes and parts, then
 * materials, then animations with their channels. buildOutline first sorts the nodes into child
 * lists from the parent indexes, then walks them depth-first with an explicit stack, so a deep
 * hierarchy does not use up the call stack. The labels are made by small helpers that take the
 * catalogue for their texts. Rows are built as values and moved into the result, which keeps no
 * reference to the scene.
 */
#include "app/outline_panel.h"

#include "app/ui_text.h"
#include "gpb/animation_attributes.h"
#include "gpb/number_format.h"

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

std::string indexFormatName(uint32_t format, const MessageCatalogue& texts) {
    switch (format) {
    case gpb::kIndexFormat8:
        return trf(texts, kOutlineBits, {"8"});
    case gpb::kIndexFormat16:
        return trf(texts, kOutlineBits, {"16"});
    case gpb::kIndexFormat32:
        return trf(texts, kOutlineBits, {"32"});
    default:
        return "?";
    }
}

// Takes milliseconds: 1500 becomes "1.50".
std::string seconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ms / 1000.0);
    return text;
}

std::string nodeLabel(const gpb::GpbNode& node, const MessageCatalogue& texts) {
    std::string label = node.id.empty() ? tr(texts, kNoId) : node.id;
    if (node.nodeType == 2) label += tr(texts, kOutlineJoint);
    if (node.camera != 0) label += tr(texts, kOutlineCamera);
    if (node.light != 0) label += tr(texts, kOutlineLight);
    if (node.hasSkin != 0) label += trf(texts, kOutlineSkin, {std::to_string(node.skin.jointIds.size())});
    return label;
}

platform::TreeItem meshItem(const BundleScene& scene, size_t node, int32_t mesh,
                            const MessageCatalogue& texts) {
    // The index is not checked here; the caller passes only non-negative ones, and they must lie
    // within bundle.meshes.
    const gpb::GpbMesh& m = scene.bundle.meshes[mesh];
    platform::TreeItem item;
    item.label = trf(texts, kOutlineMesh, {m.id, std::to_string(gpb::meshVertexCount(m))});
    const std::vector<std::string>& ids = gpb::materialIdsOf(scene.bundle, scene.bundle.nodes[node]);
    for (size_t j = 0; j < m.parts.size(); ++j) {
        const gpb::GpbMeshPart& part = m.parts[j];
        platform::TreeItem p;
        // Materials go to parts by position: part j shows ids[j], and a part beyond the end of the
        // list shows the text for none.
        p.label = trf(texts, kOutlinePart,
                      {std::to_string(j), std::to_string(part.indices.size()),
                       indexFormatName(part.indexFormat, texts),
                       j < ids.size() ? ids[j] : tr(texts, kOutlineNone)});
        item.children.push_back(std::move(p));
    }
    return item;
}

} // namespace

std::vector<platform::TreeItem> buildOutline(const BundleScene& scene, const MessageCatalogue& texts) {
    const gpb::GpbBundle& bundle = scene.bundle;
    const std::vector<int32_t>& parents = scene.load.parents;
    // Children per node, in file order; the top level under -1.
    std::vector<std::vector<size_t>> children(bundle.nodes.size());
    std::vector<size_t> top;
    for (size_t n = 0; n < bundle.nodes.size(); ++n) {
        int32_t p = n < parents.size() ? parents[n] : -1;
        // A parent counts only when it comes earlier in the file. That rules out cycles and
        // self-parenting, so each node lands in exactly one list and the walk below reaches it
        // once; the others go to the top level.
        if (p >= 0 && size_t(p) < n)
            children[p].push_back(n);
        else
            top.push_back(n);
    }
    // Depth-first with an explicit stack; rows deeper than the cap collect their descendants.
    auto nodeItem = [&](size_t n) {
        platform::TreeItem item;
        item.label = nodeLabel(bundle.nodes[n], texts);
        // The row's id is the node's index in the bundle; the problem rows further down carry -1
        // instead.
        item.id = int(n);
        int32_t mesh = n < scene.load.meshOfNode.size() ? scene.load.meshOfNode[n] : -1;
        // The mesh row goes in before any child node, so a child node's position among the rows
        // can differ from its position in the child list.
        if (mesh >= 0) item.children.push_back(meshItem(scene, n, mesh, texts));
        return item;
    };
    platform::TreeItem nodesRow;
    nodesRow.label = trf(texts, kOutlineNodes, {std::to_string(bundle.nodes.size())});
    nodesRow.open = true;
    struct Pending {
        size_t node;
        // Positions rather than pointers, because appending to a children vector can move its
        // items. Rows are only appended, so a stored position stays valid.
        std::vector<size_t> path; // child positions from nodesRow down to the parent row
        int depth;
    };
    std::vector<Pending> stack;
    // Pushed in reverse so that they are popped in file order; the children below are handled the
    // same way.
    for (size_t i = top.size(); i-- > 0;) stack.push_back({top[i], {}, 0});
    while (!stack.empty()) {
        Pending cur = std::move(stack.back());
        stack.pop_back();
        platform::TreeItem* parent = &nodesRow;
        for (size_t k : cur.path) parent = &parent->children[k];
        parent->children.push_back(nodeItem(cur.node));
        std::vector<size_t> path = cur.path;
        int depth = cur.depth;
        // Below the cap, children get this node's row as their parent. At the cap the path stays
        // that of this node's own parent, so they become its siblings, right after it. With a cap
        // of 2, the child of a depth 2 node is also listed at depth 2, and paths never hold more
        // than 2 positions.
        if (depth < kOutlineMaxDepth) {
            path.push_back(parent->children.size() - 1);
            ++depth;
        }
        const std::vector<size_t>& kids = children[cur.node];
        for (size_t i = kids.size(); i-- > 0;) stack.push_back({kids[i], path, depth});
    }
    // A single top-level node is opened so that its contents show at once.
    if (nodesRow.children.size() == 1) nodesRow.children[0].open = true;

    platform::TreeItem materialsRow;
    const std::string materialCount = std::to_string(scene.materials.size());
    // Three cases: the file was found, it was not and no problem is recorded, or a problem is
    // recorded, whose reason is then translated into the label. Each gives the number of
    // materials, which leaves out the texture problems listed after them.
    materialsRow.label = scene.materialFileFound ? trf(texts, kOutlineMaterials, {materialCount})
                         : scene.materialFileProblem.empty()
                             ? trf(texts, kOutlineNoMaterialFile, {materialCount})
                             : trf(texts, kOutlineMaterialFileUnread,
                                   {materialCount, translateReason(texts, scene.materialFileProblem)});
    for (const gpb::ReadMaterial& m : scene.materials) {
        platform::TreeItem item;
        item.label = m.name;
        if (m.diffuseColor) {
            const auto& c = *m.diffuseColor;
            item.label += trf(texts, kOutlineColour,
                              {gpb::formatShortDecimal(c[0]) + ", " + gpb::formatShortDecimal(c[1]) + ", " +
                               gpb::formatShortDecimal(c[2]) + ", " + gpb::formatShortDecimal(c[3])});
        }
        if (!m.texturePath.empty()) item.label += trf(texts, kOutlineTexture, {m.texturePath});
        materialsRow.children.push_back(std::move(item));
    }
    for (const std::string& problem : scene.textureProblems)
        materialsRow.children.push_back({translateReason(texts, problem), -1, false, {}});

    platform::TreeItem animationsRow;
    animationsRow.label = trf(texts, kOutlineAnimations, {std::to_string(bundle.animations.list.size())});
    animationsRow.open = true;
    for (const gpb::GpbAnimation& a : bundle.animations.list) {
        platform::TreeItem item;
        item.label = trf(texts, kOutlineAnimation,
                         {a.id.empty() ? tr(texts, kNoId) : a.id, std::to_string(a.channels.size()),
                          seconds(gpb::animationDurationMs(a))});
        for (const gpb::GpbChannel& c : a.channels) {
            platform::TreeItem ch;
            ch.label =
                trf(texts, kOutlineChannel,
                    {c.targetId, gpb::attributeName(c.targetAttribute), std::to_string(c.keys.size())});
            // front() and back() need at least one key. The times are those of the first and last
            // stored keys, in whole milliseconds with any fraction dropped.
            if (!c.keys.empty())
                ch.label += trf(texts, kOutlineKeyTimes,
                                {std::to_string(uint32_t(c.keys.front().timeMs)),
                                 std::to_string(uint32_t(c.keys.back().timeMs))});
            if (!gpb::playableChannel(c)) ch.label += tr(texts, kOutlineNotPlayed);
            item.children.push_back(std::move(ch));
        }
        animationsRow.children.push_back(std::move(item));
    }

    std::vector<platform::TreeItem> rows;
    // A failed read puts its reason in the first row, and the rows for whatever the bundle holds
    // still follow.
    if (!scene.load.ok)
        rows.push_back(
            {trf(texts, kOutlineReadStopped, {translateReason(texts, scene.load.error)}), -1, false, {}});
    rows.push_back(std::move(nodesRow));
    rows.push_back(std::move(materialsRow));
    rows.push_back(std::move(animationsRow));
    return rows;
}

} // namespace app
