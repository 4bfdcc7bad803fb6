// Checks that hold for every converted model.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "convert/converted_model.h"

// Walks the parts once, rebuilding each part's index list from its material groups, then looks at
// the textures. A failed ASSERT leaves only this function, so the calling test runs on after it.
inline void expectInvariants(const convert::ConvertedModel& model) {
    ASSERT_EQ(model.textures.size(), model.materials.size());
    ASSERT_EQ(model.meshes.size(), model.parts.size());
    for (size_t i = 0; i < model.parts.size(); ++i) {
        const convert::ConvertedPart& part = model.parts[i];
        // Parents come before their children, so part 0 has to be a root and one forward pass can
        // place all parts.
        EXPECT_TRUE(part.parent == -1 || (part.parent >= 0 && part.parent < static_cast<int32_t>(i)));
        // Groups only for the materials the part has triangles of, in material order.
        int32_t previous = -1;
        std::vector<uint32_t> concatenated;
        for (const convert::MaterialGroup& group : part.materialGroups) {
            // previous starts at -1, so this rejects a negative material as well as a repeated or
            // misplaced one.
            EXPECT_GT(group.material, previous);
            EXPECT_LT(group.material, static_cast<int32_t>(model.materials.size()));
            EXPECT_FALSE(group.indices.empty());
            previous = group.material;
            // start counts indices, not triangles: groups of 6 and 3 indices must start at 0 and
            // 6.
            EXPECT_EQ(group.start, static_cast<int32_t>(concatenated.size()));
            concatenated.insert(concatenated.end(), group.indices.begin(), group.indices.end());
        }
        EXPECT_EQ(concatenated, part.mesh.indices);
        EXPECT_EQ(part.mesh.indices.size() % 3, 0u);
        for (uint32_t index : part.mesh.indices) ASSERT_LT(index, part.mesh.vertices.size()) << part.name;
        ASSERT_NE(model.meshes[i], nullptr);
        EXPECT_EQ(model.meshes[i]->indices, part.mesh.indices);
        EXPECT_EQ(model.meshes[i]->vertices.size(), part.mesh.vertices.size());
    }
    for (const auto& texture : model.textures) {
        ASSERT_NE(texture, nullptr);
        EXPECT_GT(texture->width * texture->height, 0);
    }
}
