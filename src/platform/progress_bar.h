// A progress bar drawn over the 3D view and under the panels, for the current frame.
#pragma once

#include "platform/platform.h"

namespace platform {

// Frame and fill of the bar at r. fraction in [0, 1] fills from the left; a negative fraction
// (amount unknown) draws a block that sweeps back and forth with time (sweepSeconds).
void drawProgressBar(Platform& p, const Rect& r, float fraction, double sweepSeconds = 0.0);

} // namespace platform
