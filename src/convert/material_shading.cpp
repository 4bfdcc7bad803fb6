#include "convert/material_shading.h"

#include <cmath>

namespace convert {

ShaderType shaderTypeOf(const ConvertedMaterial& material) {
    if (material.shader >= 0 && material.shader <= 4) return static_cast<ShaderType>(material.shader);
    return ShaderType::classic;
}

MaterialShading materialShading(const ConvertedMaterial& material, const SceneLighting& lighting) {
    MaterialShading s;
    s.base = material.color;
    const ShaderType type = shaderTypeOf(material);
    if (type == ShaderType::constant) {
        s.lit = false;
        return s;
    }
    const ColorRgba& a = lighting.ambient;
    s.ambient = {material.amb * a.r + material.emi, material.amb * a.g + material.emi,
                 material.amb * a.b + material.emi};
    for (const SceneLight& light : lighting.lights) {
        const Vec3d& d = light.direction;
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(length > 1e-12) || !std::isfinite(length)) continue; // no direction: it lights nothing
        s.lights.push_back(
            {{d.x / length, d.y / length, d.z / length},
             {light.color.r * material.dif, light.color.g * material.dif, light.color.b * material.dif}});
    }
    // Lambert has no highlight; the others have one when the material reflects at all. The
    // engine's highlight is Blinn's, about as wide as a Phong highlight of a quarter its exponent.
    s.specular =
        type != ShaderType::lambert && material.spc > 0.0 && material.power > 0.0f && !s.lights.empty();
    if (s.specular) s.specularExponent = double(material.power) * (type == ShaderType::blinn ? 1.0 : 4.0);
    return s;
}

} // namespace convert
