// Quaternion math of the converted model and the preview, in float32 as the model stores it.
// Hamilton product; a child's rotation stands left of its parent's.
#pragma once

#include "convert/converted_model.h"

namespace convert {

// (a * b).w = a.w*b.w - a.x*b.x - a.y*b.y - a.z*b.z; (a * b).xyz = a.w*b.xyz + b.w*a.xyz + a.xyz x b.xyz
Quatf quatMultiply(const Quatf& a, const Quatf& b);

// (-x, -y, -z, w)
Quatf quatConjugate(const Quatf& q);

// q * (v, 0) * conjugate(q), all in float32.
Vec3f quatRotate(const Quatf& q, const Vec3f& v);

// Roll about z applied first, then pitch about x, then yaw about y (angles in radians).
Quatf quatRollPitchYaw(float pitch, float yaw, float roll);

// Rotation about the vertical axis: (0, sin(a/2), 0, cos(a/2)).
Quatf quatRotationY(float angle);

} // namespace convert
