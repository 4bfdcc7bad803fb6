// Turns a converted model into a bundle: one node per part under the root node "__MESH__", one
// mesh per part that has vertices (z flipped back, texture v mirrored, one mesh part per model
// material with the triangles reversed), the scene "__SCENE__", the materials, and with
// BuildOptions::animations the animations of the JSON description beside the source document.
// BuildOptions::classicMaterials marks the bundle for the classic .material blocks and keeps the
// normals as earlier releases wrote them (their z not turned back with the positions').
#pragma once

#include "convert/converted_model.h"
#include "gpb/bundle.h"
#include "io/diagnostics.h"

namespace gpb {

// What the bundle holds beyond the model; pipeline::OutputSettings maps onto it.
struct BuildOptions {
    bool animations = false;       // the JSON description beside the source document becomes the animations
    bool classicMaterials = false; // the classic .material blocks and normals of earlier releases
    bool operator==(const BuildOptions&) const = default;
};

// Fills bundle, which must be empty. Never fails; returns true.
//
// Ids: every part node gets a unique, non-empty id: the part's name, or "object" when it is
// empty; when that id or id + "_Mesh" is already taken ("__MESH__", "__SCENE__",
// "__Animations__", or an earlier part's node or mesh id), "_2", "_3", ... is appended (the first
// free). The mesh id is the node id + "_Mesh". Parts with unique names keep their names. A name
// is taken up to a NUL and at most 4086 bytes of it, since the file holds strings of at most 4092
// bytes and the mesh reference "#" + id + "_Mesh" must fit.
//
// A part without vertices becomes a node without a model (the engine cannot load an empty mesh).
// A mesh with more than 65,536 vertices gets 32-bit indices.
//
// Material names the engine cannot look up are replaced, in the nodes and the materials alike, by
// usable ones (see gpb/material_names.h).
//
// diagnostics, when given, gets: ids that differ from their part's name (renamed or cut), material
// names changed, meshes
// with 32-bit indices (information), and what happened to the animation description.
bool buildBundle(const convert::ConvertedModel& model, GpbBundle& bundle, const BuildOptions& options,
                 io::Diagnostics* diagnostics = nullptr);

// The same for a caller that needs the model's meshes no more: each part's mesh (its vertices,
// indices and material groups, and its shared mesh) is freed once it is in the bundle, so
// the model and the bundle are never both whole in memory. Everything else of the model is kept.
bool buildBundle(convert::ConvertedModel&& model, GpbBundle& bundle, const BuildOptions& options,
                 io::Diagnostics* diagnostics = nullptr);

} // namespace gpb
