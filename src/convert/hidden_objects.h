// Objects the modeller hides (visible 0: CSG operands, helpers, alternatives) are not drawn
// there, so they are left out of the preview and the bundle. Each object's own flag decides: the
// modeller's object list hides a folded branch by setting the flag of every object in it, and a
// document keeps a shown child under a hidden parent (a hidden body with a shown engine pod).
#pragma once

#include <cstddef>

#include "io/diagnostics.h"
#include "mqo/document.h"

namespace convert {

// Removes the hidden objects. One that is the parent of a shown object keeps its place in the
// hierarchy, with its own vertices and faces emptied, so the child's parent and position stay what
// the document says. Notes the number left out as information. Returns that number.
size_t leaveOutHiddenObjects(mqo::MqoDocument& document, io::Diagnostics* diagnostics);

} // namespace convert
