/*
 * Runs a table of tests over the document's materials, each row pairing a diagnostic kind and a
 * phrase with a check on one material. A row that matches at least once yields a single info entry
 * with the first match's name and the total; a row with no match yields nothing. Entries come out
 * in table order.
 */
#include "convert/material_report.h"

#include <functional>

namespace convert {

namespace {

struct Uncarried {
    const char* kind;
    const char* what; // the rest of the line after the count
    std::function<bool(const mqo::MqoMaterial&)> has;
};

// A shader number other than 1 or 2, including -1 for none given, counts as drawing a highlight as
// soon as spc is above zero.
bool drawsHighlight(const mqo::MqoMaterial& m) {
    return m.spc > 0.0 && m.shader != 1 && m.shader != 2; // constant and Lambert have none
}

} // namespace

void reportUncarriedMaterials(const mqo::MqoDocument& document, io::Diagnostics& diagnostics) {
    const Uncarried kinds[] = {
        {io::kind::kMaterialReflection, "reflection, which the engine's stock shaders do not draw; left out",
         [](const mqo::MqoMaterial& m) { return m.reflect > 0.0; }},
        // A refractive index of 1 (or none given) bends nothing.
        {io::kind::kMaterialRefraction, "refraction, which the engine's stock shaders do not draw; left out",
         [](const mqo::MqoMaterial& m) { return m.refract > 0.0 && m.refract != 1.0; }},
        {io::kind::kMaterialShaderParameters, "MaterialEx2 shader parameters (a modeller's shader); left out",
         [](const mqo::MqoMaterial& m) { return m.ex2.has_value(); }},
        {io::kind::kMaterialAlphaPlane, "an alpha plane (aplane); its transparency is left out",
         [](const mqo::MqoMaterial& m) { return m.aplane.has_value() && !m.aplane->empty(); }},
        {io::kind::kMaterialBump, "a bump map; left out",
         [](const mqo::MqoMaterial& m) { return m.bump.has_value() && !m.bump->empty(); }},
        {io::kind::kMaterialHighlight,
         "a highlight of its own strength or colour; the engine draws it white at full strength",
         [](const mqo::MqoMaterial& m) {
             // Among materials that draw a highlight, only spc exactly 1 with pure white stays
             // unreported; spc 0.5 in white, or spc 1 with g at 0.9, counts.
             const mqo::ColorRgba& c = m.spc_col;
             return drawsHighlight(m) && (m.spc != 1.0 || c.r != 1.0 || c.g != 1.0 || c.b != 1.0);
         }},
    };
    for (const Uncarried& k : kinds) {
        const mqo::MqoMaterial* first = nullptr;
        uint64_t count = 0;
        for (const mqo::MqoMaterial& m : document.materials) {
            if (!k.has(m)) continue;
            if (!first) first = &m;
            ++count;
        }
        if (!first) continue;
        io::Diagnostic entry;
        entry.kind = k.kind;
        entry.severity = io::Severity::info;
        entry.material = first->name;
        // Three matches read "3 materials have a bump map; left out", one reads "1 material has
        // ...".
        entry.text = std::to_string(count) + (count == 1 ? " material has " : " materials have ") + k.what;
        diagnostics.add(std::move(entry));
    }
}

} // namespace convert
