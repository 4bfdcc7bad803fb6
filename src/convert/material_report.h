// What of a document's materials the bundle and its .material cannot carry, said once per kind:
// reflection, refraction, the MaterialEx2 shader parameters, alpha planes, bump maps, and
// highlights of another strength or colour than the engine's white one.
#pragma once

#include "io/diagnostics.h"
#include "mqo/document.h"

namespace convert {

// One information entry per kind that any material of document has, naming the first such
// material and counting them all.
void reportUncarriedMaterials(const mqo::MqoDocument& document, io::Diagnostics& diagnostics);

} // namespace convert
