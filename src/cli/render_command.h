// `varnholt-cli render`: draws a model into a PNG without a display, converted, framed and lit as
// the window's preview shows it. File managers call it for thumbnails (varnholt.thumbnailer).
#pragma once

#include <string>
#include <vector>

#include "pipeline/conversion_settings.h"

namespace cli {

struct RenderArgs {
    std::string input;
    std::string output;
    int size = 256;                   // the picture is size x size pixels
    pipeline::ModelSettings settings; // converted as by convert
    bool transparent = true;          // else the plain background colour below
    unsigned char background[3] = {40, 40, 40};
    // --engine-view: drawn as the engine draws the written .material (unlit, flat colours and
    // textures) instead of the lit preview.
    bool engineView = false;
    // --view ex,ey,ez,tx,ty,tz,fovy[,WIDTHxHEIGHT]: a camera in the bundle's coordinates (eye, target,
    // vertical field of view in degrees, near 0.25, far 10000), as engine-load's ENGINE_LOAD_CAMERA
    // sets it, and the picture's size (default size x size); to compare with the engine's frame.
    bool hasView = false;
    // --camera document: drawn from the document's own camera (the modeller's view) where it has a
    // usable one, else framed as without it.
    bool documentCamera = false;
    float view[7] = {};
    int width = 0, height = 0; // 0 = size
};

// Parses the words after "render". False with error set to one line on a usage error.
bool parseRenderArgs(const std::vector<std::string>& words, RenderArgs& args, std::string& error);

// Renders and writes the PNG (atomically). Errors go to stderr, one line naming the file.
// Returns the exit status: 0 written, 1 failed.
int runRender(const RenderArgs& args);

} // namespace cli
