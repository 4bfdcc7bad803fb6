#pragma once
// The window title as a status line: the program's name first, then the shown file with its
// objects, vertices, triangles and materials.
#include "convert/converted_model.h"
#include "gpb/bundle.h"

#include <span>
#include <string>

namespace app {

// "試験運用版 Varnholt β3" alone without a model, else
// "試験運用版 Varnholt β3 - robot.mqo: 12 objects, 840 vertices, 420 triangles, 5 materials".
std::string statusTitle(std::span<const convert::ConvertedModel> models);

// For an opened bundle: "試験運用版 Varnholt β3 - robot.gpb: 13 nodes, 840 vertices, 420 triangles,
// 5 materials" (the triangles its mesh parts draw, the materials its nodes name).
std::string statusTitle(const gpb::GpbBundle& bundle, const std::string& fileName);

} // namespace app
