#include "convert/material_shading.h"

#include <gtest/gtest.h>

using namespace convert;

namespace {

ConvertedMaterial material(int shader, double spc) {
    ConvertedMaterial m;
    m.shader = shader;
    m.color = {0.5, 0.25, 1.0, 0.4};
    m.dif = 0.8;
    m.amb = 0.6;
    m.emi = 0.1;
    m.spc = spc;
    m.power = 5.0f;
    return m;
}

} // namespace

// Shader types and the highlight: constant is unlit, Lambert has no highlight, the others have
// one when the material reflects at all (Phong's exponent widened to Blinn's).
TEST(MaterialShading, ShaderTypes) {
    struct Case {
        int shader;
        double spc;
        bool lit, specular;
        double exponent;
    };
    const Case cases[] = {
        {-1, 0.5, true, true, 20.0}, // no shader given: classic
        {0, 0.5, true, true, 20.0},  {1, 0.5, false, false, 0.0}, {2, 0.5, true, false, 0.0},
        {3, 0.5, true, true, 20.0},  {4, 0.5, true, true, 5.0},   {3, 0.0, true, false, 0.0},
        {7, 0.5, true, true, 20.0}, // unknown: classic
    };
    const SceneLighting lighting;
    for (const Case& c : cases) {
        const MaterialShading s = materialShading(material(c.shader, c.spc), lighting);
        EXPECT_EQ(s.lit, c.lit) << c.shader;
        EXPECT_EQ(s.specular, c.specular) << c.shader << " spc " << c.spc;
        EXPECT_DOUBLE_EQ(s.specularExponent, c.exponent) << c.shader;
        EXPECT_DOUBLE_EQ(s.base.a, 0.4);
        EXPECT_DOUBLE_EQ(s.base.g, 0.25);
    }
}

// Every light of the document with a direction lights the material, scaled by its diffuse factor;
// the ambient is the material's times the scene's, plus its emission.
TEST(MaterialShading, LightsAndAmbient) {
    struct Case {
        std::vector<SceneLight> lights;
        size_t terms;
        bool specular;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{SceneLight{}}, 1, true},
        {{SceneLight{{0, 0, 2}, {1, 0.5, 0, 1}}, SceneLight{{0, 0, 0}, {1, 1, 1, 1}}, SceneLight{}}, 2, true},
    };
    for (const Case& c : cases) {
        SceneLighting lighting;
        lighting.lights = c.lights;
        lighting.ambient = {0.5, 0.25, 0.0, 1.0};
        const MaterialShading s = materialShading(material(3, 1.0), lighting);
        ASSERT_EQ(s.lights.size(), c.terms);
        EXPECT_EQ(s.specular, c.specular);
        EXPECT_DOUBLE_EQ(s.ambient[0], 0.6 * 0.5 + 0.1);
        EXPECT_DOUBLE_EQ(s.ambient[1], 0.6 * 0.25 + 0.1);
        EXPECT_DOUBLE_EQ(s.ambient[2], 0.1);
    }
    SceneLighting two;
    two.lights = {SceneLight{{0, 0, 2}, {1, 0.5, 0, 1}}};
    const MaterialShading s = materialShading(material(2, 0), two);
    ASSERT_EQ(s.lights.size(), 1u);
    EXPECT_DOUBLE_EQ(s.lights[0].towardsLight.z, 1.0); // made unit
    EXPECT_DOUBLE_EQ(s.lights[0].color[0], 0.8);
    EXPECT_DOUBLE_EQ(s.lights[0].color[1], 0.4);
    EXPECT_DOUBLE_EQ(s.lights[0].color[2], 0.0);
}
