// Mesa's software renderer compiles the machine code for a draw (its shaders with the blending,
// depth and texture state) the first time that state is used, which for a thumbnail is a good part
// of the drawing. warmUpDrawing makes it compile them on a throwaway triangle while the model is
// still being read on the other thread, so drawing the model finds them ready.
#pragma once

#include "cli/headless_gl.h"
#include "view/renderer3d.h"

namespace cli {

// Draws one textured triangle (its texture mipmapped as the model's are) with the renderer as set
// up for the picture (shading, size) and reads the framebuffer back once. The picture is cleared
// by the next beginFrame, so nothing of it stays.
void warmUpDrawing(view::Renderer3D& renderer, HeadlessGl& gl, int width, int height);

} // namespace cli
