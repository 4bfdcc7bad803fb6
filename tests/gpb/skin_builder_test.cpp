#include "gpb/skin_builder.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "gpb/bundle_builder.h"
#include "gpb/bundle_reader.h"
#include "gpb/bundle_writer.h"
#include "gpb/material_file.h"

namespace {

// Two parts, the first moved by a chain of two joints, the second not; a part named like a bone.
convert::ConvertedModel riggedModel() {
    convert::ConvertedModel model;
    model.materials.resize(1);
    model.materials[0].name = "skin";
    for (const char* name : {"body", "arm"}) {
        convert::ConvertedPart part;
        part.name = name;
        for (float x : {0.0f, 1.0f, 2.0f})
            part.mesh.vertices.push_back(convert::PartVertex{{x, 0.0f, -4.0f}, {0, 0, 1}, {0, 0}});
        part.mesh.indices = {0, 1, 2};
        part.materialGroups.resize(1);
        part.materialGroups[0].indices = {0, 1, 2};
        model.parts.push_back(part);
    }
    model.parts[0].skin.resize(3);
    model.parts[0].skin[1].joints[0] = 1;
    model.parts[0].skin[1].joints[1] = 0;
    model.parts[0].skin[1].weights[0] = 0.75f;
    model.parts[0].skin[1].weights[1] = 0.25f;
    model.parts[0].skin[0].weights[0] = model.parts[0].skin[2].weights[0] = 1.0f;
    model.joints = {{"hip", -1, {1.0, 2.0, -3.0}}, {"arm", 0, {4.0, 2.0, -3.0}}};
    return model;
}

TEST(SkinBuilder, TheBundleCarriesJointsASkinAndBlendElementsTheReaderGetsBack) {
    gpb::GpbBundle built;
    io::Diagnostics diagnostics;
    gpb::buildBundle(riggedModel(), built, {}, &diagnostics);
    const std::string bytes = gpb::encodeBundle(built);
    gpb::GpbBundle bundle;
    const gpb::BundleLoad load =
        gpb::loadBundle(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bundle);
    ASSERT_TRUE(load.ok) << load.error;

    // The part keeps its name; the bone named like it gets the next free id.
    const gpb::GpbNode* hip = gpb::findNode(bundle, "hip");
    const gpb::GpbNode* arm = gpb::findNode(bundle, "arm_2");
    ASSERT_TRUE(hip && arm);
    EXPECT_EQ(hip->nodeType, 2u);
    EXPECT_EQ(arm->nodeType, 2u);
    EXPECT_EQ(arm->parentId, "hip");
    // Local translations in the bundle's axes: the root from the scene, the child from its parent.
    EXPECT_EQ(hip->transform[12], 1.0f);
    EXPECT_EQ(hip->transform[14], 3.0f);
    EXPECT_EQ(arm->transform[12], 3.0f);
    EXPECT_EQ(arm->transform[13], 0.0f);
    EXPECT_EQ(bundle.scene.childIds, (std::vector<std::string>{"__MESH__", "hip"}));

    const gpb::GpbNode* body = gpb::findNode(bundle, "body");
    const gpb::GpbNode* plain = gpb::findNode(bundle, "arm");
    ASSERT_TRUE(body && plain);
    EXPECT_EQ(plain->hasSkin, 0);
    EXPECT_EQ(gpb::materialIdsOf(bundle, *plain), (std::vector<std::string>{"skin"}));
    ASSERT_EQ(body->hasSkin, 1);
    EXPECT_EQ(gpb::materialIdsOf(bundle, *body), (std::vector<std::string>{"skin_skinned"}));
    EXPECT_EQ(body->skin.jointIds, (std::vector<std::string>{"#hip", "#arm_2"}));
    ASSERT_EQ(body->skin.bindPoses.size(), 32u);
    // Inverse bind poses: the joints' places at rest, negated.
    EXPECT_EQ(body->skin.bindPoses[12], -1.0f);
    EXPECT_EQ(body->skin.bindPoses[14], -3.0f);
    EXPECT_EQ(body->skin.bindPoses[16 + 12], -4.0f);

    // position 3, normal 3, texcoord 2, blend weights 4, blend indices 4.
    const gpb::GpbMesh* mesh = nullptr;
    for (const gpb::GpbMesh& m : bundle.meshes)
        if (m.id == "body_Mesh") mesh = &m;
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertexElements.size(), 5u);
    EXPECT_EQ(mesh->vertexElements[3].usage, gpb::kUsageBlendWeights);
    EXPECT_EQ(mesh->vertexElements[4].usage, gpb::kUsageBlendIndices);
    ASSERT_EQ(mesh->vertexValues.size(), 3u * 16);
    const float* second = mesh->vertexValues.data() + 16;
    EXPECT_EQ(second[0], 1.0f);
    EXPECT_EQ(second[2], 4.0f);
    EXPECT_EQ(std::vector<float>(second + 8, second + 16),
              (std::vector<float>{0.75f, 0.25f, 0, 0, 1, 0, 0, 0}));

    // The .material has the skinning variant the skinned node names.
    const std::string text = gpb::materialFileText(built, "");
    const size_t variant = text.find("material skin_skinned: Colored {");
    ASSERT_NE(variant, std::string::npos) << text;
    EXPECT_NE(text.find("u_matrixPalette = MATRIX_PALETTE", variant), std::string::npos);
    EXPECT_NE(text.find("defines = DIRECTIONAL_LIGHT_COUNT 1;SKINNING;SKINNING_JOINT_COUNT 2", variant),
              std::string::npos);
    EXPECT_EQ(text.find("SKINNING"), text.find("SKINNING", variant));
    // The classic blocks have their skinning variant too.
    built.classicMaterials = true;
    const std::string classic = gpb::materialFileText(built, "");
    EXPECT_NE(classic.find("defines = SPECULAR;MODULATE_ALPHA;SKINNING;SKINNING_JOINT_COUNT 2",
                           classic.find("material skin_skinned: Colored {")),
              std::string::npos);
}

TEST(SkinBuilder, MoreJointsThanTheShadersHoldIsAWarning) {
    convert::ConvertedModel model = riggedModel();
    for (uint32_t j = 2; j < gpb::kMaxShaderJoints; ++j)
        model.joints.push_back({"j" + std::to_string(j), int32_t(j - 1), {0, 0, 0}});
    auto warnings = [](const convert::ConvertedModel& m) {
        gpb::GpbBundle bundle;
        io::Diagnostics diagnostics;
        gpb::buildBundle(m, bundle, {}, &diagnostics);
        size_t n = 0;
        for (const io::Diagnostic& d : diagnostics.entries) n += d.kind == io::kind::kSkinJointLimit;
        return n;
    };
    EXPECT_EQ(warnings(model), 0u) << model.joints.size();
    model.joints.push_back({"one too many", 0, {0, 0, 0}});
    EXPECT_EQ(warnings(model), 1u);
}

} // namespace
