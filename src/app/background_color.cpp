/*
 * Scales the background's colour channels by 255, down for the renderer and up for the byte
 * colour.
 */
#include "app/background_color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

void applyBackground(const platform::Color8& c, view::Renderer3D& renderer) {
    renderer.setBackground({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
}

platform::Color8 backgroundColor8(const view::Renderer3D& renderer) {
    const view::ColorF& c = renderer.background();
    // Rounding to nearest turns 0.502 into 128; clamping first keeps the cast within a byte.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

} // namespace app
