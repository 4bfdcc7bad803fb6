#include "convert/default_material.h"

#include <gtest/gtest.h>

namespace {

mqo::MqoDocument documentWithFace(int material) {
    mqo::MqoDocument doc;
    doc.objects.emplace_back();
    mqo::MqoFace face;
    face.material = material;
    doc.objects.back().faces.push_back(face);
    return doc;
}

// Only a document without materials whose faces name material 0 gets the default one, noted as
// information with the material's name.
TEST(DefaultMaterial, AddedOnlyWhereFacesHaveNone) {
    mqo::MqoDocument doc = documentWithFace(0);
    io::Diagnostics diagnostics;
    ASSERT_TRUE(convert::addDefaultMaterial(doc, &diagnostics));
    ASSERT_EQ(doc.materials.size(), 1u);
    EXPECT_EQ(doc.materials[0].name, "mat");
    EXPECT_EQ(doc.materials[0].col.r, 1.0);
    EXPECT_EQ(doc.materials[0].dif, 0.8);
    ASSERT_EQ(diagnostics.entries.size(), 1u);
    EXPECT_EQ(diagnostics.entries[0].kind, io::kind::kDefaultMaterial);
    EXPECT_EQ(diagnostics.entries[0].severity, io::Severity::info);
    EXPECT_EQ(diagnostics.entries[0].material, "mat");
    EXPECT_FALSE(diagnostics.hasWarnings());

    mqo::MqoDocument withMaterial = documentWithFace(0);
    withMaterial.materials.emplace_back();
    withMaterial.materials[0].name = "skin";
    EXPECT_FALSE(convert::addDefaultMaterial(withMaterial, &diagnostics));
    ASSERT_EQ(withMaterial.materials.size(), 1u);
    EXPECT_EQ(withMaterial.materials[0].name, "skin");

    mqo::MqoDocument otherNumber = documentWithFace(3), empty;
    EXPECT_FALSE(convert::addDefaultMaterial(otherNumber, nullptr));
    EXPECT_FALSE(convert::addDefaultMaterial(empty, nullptr));
    EXPECT_TRUE(otherNumber.materials.empty());
    EXPECT_TRUE(empty.materials.empty());
    EXPECT_EQ(diagnostics.entries.size(), 1u);
}

} // namespace
