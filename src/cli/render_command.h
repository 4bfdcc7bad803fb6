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
};

// Parses the words after "render". False with error set to one line on a usage error.
bool parseRenderArgs(const std::vector<std::string>& words, RenderArgs& args, std::string& error);

// Renders and writes the PNG (atomically). Errors go to stderr, one line naming the file.
// Returns the exit status: 0 written, 1 failed.
int runRender(const RenderArgs& args);

} // namespace cli
