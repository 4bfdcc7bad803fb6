#include "convert/material_report.h"

#include <gtest/gtest.h>

#include <map>

using namespace convert;

// Each kind of what cannot be carried is said once per document, naming the first material with
// it and counting them; what the engine draws as modelled says nothing.
TEST(MaterialReport, OneLinePerKindOfWhatIsLeftOut) {
    mqo::MqoDocument document;
    mqo::MqoMaterial plain; // the modeller's defaults: nothing left out
    plain.name = "plain";
    mqo::MqoMaterial glass = plain;
    glass.name = "glass";
    glass.reflect = 0.5;
    glass.refract = 1.5;
    glass.spc = 0.4;
    glass.shader = 3;
    mqo::MqoMaterial mirror = glass;
    mirror.name = "mirror";
    mirror.refract = 1.0; // bends nothing
    mirror.aplane = "a.png";
    mirror.bump = "b.png";
    mirror.ex2 = mqo::MqoMaterialEx2{};
    mqo::MqoMaterial shiny = plain;
    shiny.name = "shiny";
    shiny.spc = 1.0; // the engine's own highlight
    shiny.shader = 4;
    mqo::MqoMaterial matte = plain;
    matte.name = "matte";
    matte.spc = 0.5;
    matte.shader = 2; // Lambert: no highlight at all
    document.materials = {plain, glass, mirror, shiny, matte};

    io::Diagnostics diagnostics;
    reportUncarriedMaterials(document, diagnostics);
    std::map<std::string, io::Diagnostic> byKind;
    for (const io::Diagnostic& d : diagnostics.entries) {
        EXPECT_EQ(d.severity, io::Severity::info);
        EXPECT_TRUE(byKind.emplace(d.kind, d).second) << "twice: " << d.kind;
    }
    const std::map<std::string, std::pair<std::string, const char*>> expected = {
        {io::kind::kMaterialReflection, {"glass", "2 materials have reflection"}},
        {io::kind::kMaterialRefraction, {"glass", "1 material has refraction"}},
        {io::kind::kMaterialShaderParameters, {"mirror", "1 material has MaterialEx2"}},
        {io::kind::kMaterialAlphaPlane, {"mirror", "1 material has an alpha plane"}},
        {io::kind::kMaterialBump, {"mirror", "1 material has a bump map"}},
        {io::kind::kMaterialHighlight, {"glass", "2 materials have a highlight"}},
    };
    EXPECT_EQ(byKind.size(), expected.size());
    for (const auto& [kind, want] : expected) {
        ASSERT_TRUE(byKind.count(kind)) << kind;
        EXPECT_EQ(byKind[kind].material, want.first) << kind;
        EXPECT_EQ(byKind[kind].text.rfind(want.second, 0), 0u) << byKind[kind].text;
    }

    io::Diagnostics none;
    reportUncarriedMaterials(mqo::MqoDocument{}, none);
    document.materials = {plain, shiny, matte};
    reportUncarriedMaterials(document, none);
    EXPECT_TRUE(none.empty());
}
