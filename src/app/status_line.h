#pragma once
// The window title as a status line: the program's name first, then the shown file with its
// objects, vertices, triangles and materials.
#include "app/message_catalogue.h"
#include "convert/converted_model.h"
#include "gpb/bundle.h"

#include <span>
#include <string>

namespace app {

// In the language of texts: "試験運用版 Varnholt β3" alone without a model, else
// "試験運用版 Varnholt β3 - robot.mqo: オブジェクト 12、頂点 840、三角形 420、材質 5".
std::string statusTitle(std::span<const convert::ConvertedModel> models, const MessageCatalogue& texts);

// For an opened bundle: "試験運用版 Varnholt β3 - robot.gpb: ノード 13、頂点 840、三角形 420、材質 5"
// (the triangles its mesh parts draw, the materials its nodes name).
std::string statusTitle(const gpb::GpbBundle& bundle, const std::string& fileName,
                        const MessageCatalogue& texts);

} // namespace app
