// A document without materials: the modeller draws its faces in its default material (white),
// and a modeller expects to see and export them. Such a document gets that one material here, so
// that the preview, the bundle and the .material all show the faces; documents with materials
// are left as they are.
#pragma once

#include "io/diagnostics.h"
#include "mqo/document.h"

namespace convert {

// Adds the default material (mqo::MqoMaterial as default-constructed: "mat", white, diffuse 0.8,
// ambient 0.6, power 5) when the document has no materials and some face uses material 0 (a face
// line without M names 0). Notes it as information in diagnostics. True when it added one.
bool addDefaultMaterial(mqo::MqoDocument& document, io::Diagnostics* diagnostics);

} // namespace convert
