// Mirroring as the modeller shows it: an object with its mirror switched on is drawn as the stored
// half plus one reflected copy per combination of its mirror axes, about the planes x = 0, y = 0
// and z = 0 of its vertex coordinates.
#pragma once

#include "mqo/document.h"

namespace convert {

// True when object has a mirror that adds anything (mirror 1 or 2 with at least one axis bit).
bool hasMirror(const mqo::MqoObject& object);

// The whole object: object's vertices and faces first, then for each non-empty combination of the
// set axes (X, Y, XY, Z, XZ, YZ, XYZ order), the reflected vertices and faces. A face reflected
// about an odd number of planes keeps its first corner and reverses the others, so it still faces
// outwards; texture coordinates and materials stay with their corners. With mirror 2 (joined), a
// corner within mirror_dis of a plane is not reflected about that plane: both halves share it, so
// smooth normals run across the seam; a reflected face all of whose corners are shared would lie
// on the original and is left out. Faces naming vertices the object lacks are copied unchanged
// (conversion leaves them out).
mqo::MqoObject mirroredObject(const mqo::MqoObject& object);

} // namespace convert
