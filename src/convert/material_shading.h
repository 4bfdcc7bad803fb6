// How a material is lit as the modeller shows it, in the terms the engine's stock shaders take:
// the colour (the texture times it), the light added to every face (ambient and emission), each
// directional light's colour and direction, and a highlight. The .material writer, the preview
// and the engine view all draw from it, so the three agree.
#pragma once

#include <array>
#include <vector>

#include "convert/converted_model.h"

namespace convert {

// The modeller's shader numbers (`shader(n)`; -1 when the document gives none, as older files do).
enum class ShaderType : int { classic = 0, constant = 1, lambert = 2, phong = 3, blinn = 4 };

// The shader a material is drawn with: its own, classic when it gives none or one we do not know.
ShaderType shaderTypeOf(const ConvertedMaterial& material);

struct LightTerm {
    Vec3d towardsLight;          // unit, view space: x right, y up, z towards the viewer
    std::array<double, 3> color; // the light's colour times the material's diffuse factor
};

struct MaterialShading {
    bool lit = true;       // false (constant): the colour as it is, no light
    bool specular = false; // a white Blinn highlight of specularExponent on top
    double specularExponent = 0.0;
    ColorRgba base{1.0, 1.0, 1.0, 1.0}; // col; a texture is multiplied by it
    std::array<double, 3> ambient{};    // light every face gets: amb times the scene's ambient, plus emi
    std::vector<LightTerm> lights;      // one per light of the document with a direction
};

// The shading of material under the document's light.
MaterialShading materialShading(const ConvertedMaterial& material, const SceneLighting& lighting);

} // namespace convert
