// Command-line arguments of varnholt-cli.
#pragma once

#include <string>
#include <vector>

#include "convert/converted_model.h"

namespace cli {

struct ConvertArgs {
    std::vector<std::string> inputs;
    std::string output;        // only with one input; "" = each input with ".gpb"
    double scale = 1.0;        // 10, 1 or 0.1, as the GUI's radio buttons
    bool doubleSided = false;  // "addFaceForDouble"
    int splitMode = 2;         // 0 simple, 1 fan, 2 projection (the GUI's default)
    bool animations = false;   // "useanim"
    bool material = true;      // write the .material file beside the bundle
    bool keepMaterial = false; // an existing .material stays as it is (the bundle alone is written)
    std::string templatePath;  // "" = template.material beside the executable
    int jobs = 1;
    bool mirror = true; // objects with a mirror get their reflected halves ("nomirror" when off)
    // Found textures the engine would not find from the .material's folder are copied beside it as
    // PNG (default; --textures png); --textures keep writes the texture names as the document has them.
    bool texturesPng = true;
    bool quiet = false;       // no warning or note lines
    bool strict = false;      // any warning fails that input; nothing of it is written
    bool keepPartial = false; // convert a document that ends inside a chunk instead of failing it
    std::string reportPath;   // "" = no report; else statistics and diagnostics as JSON
};

// Parses the words after "convert". False with error set to one line on a usage error.
bool parseConvertArgs(const std::vector<std::string>& words, ConvertArgs& args, std::string& error);

// The option words for conversion: "addFaceForDouble" when asked for, then "cut" + two digits,
// then "nomirror" with --no-mirror.
convert::ConvertOptions conversionOptions(const ConvertArgs& args);

// The bundle path for an input: its extension replaced by ".gpb" (appended when it has none).
std::string defaultOutputFor(const std::string& input);

extern const char* const kUsage;

} // namespace cli
