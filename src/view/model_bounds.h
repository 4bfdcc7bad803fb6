#pragma once
// The box a converted model occupies in preview space (every part's vertices at rest), for
// framing the camera and setting its clip planes.
#include "convert/converted_model.h"
#include "view/orbit_camera.h"

#include <span>

namespace view {

// Empty when no model has a vertex.
Bounds3 modelBounds(std::span<const convert::ConvertedModel> models);

} // namespace view
