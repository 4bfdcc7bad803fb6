// Every conversion and output choice in one place, with its default. The CLI's options, the
// window's panels and the settings file all map onto these structs (through option_table.h); the
// converter's and the bundle builder's options are made from them by convertOptionsOf and
// buildOptionsOf alone.
//
// Adding a choice: a field here (with its default), its row in option_table.cpp (CLI word, help,
// settings key, widget and caption), and, when the converter or the builder reads it, its field in
// their options (convert::ConvertOptions, gpb::BuildOptions) set by convertOptionsOf or
// buildOptionsOf.
#pragma once

#include <string>

#include "convert/converted_model.h"
#include "gpb/bundle_builder.h"

namespace pipeline {

// How faces with more than three corners are split into triangles.
enum class SplitMode : int { simple = 0, fan = 1, projection = 2 };

// Choices that change the converted model (and so what the preview shows): changing one means
// converting the document again.
struct ModelSettings {
    double scale = 1.0;                      // 10, 1 or 0.1
    bool doubleSided = false;                // double-sided materials get reversed faces
    SplitMode split = SplitMode::projection; // face splitting
    bool mirror = true;                      // objects with a mirror get their reflected halves
    bool defaultMaterial = true;             // a document without materials gets a white one
    bool skin = true;                        // the bones of the document's .mqx move its objects
    // Drawn as the modeller draws them; each off gives what earlier releases wrote (see setClassic).
    bool smoothByFacet = true;    // normals smoothed only across edges under the object's facet angle
    bool splitAroundHoles = true; // a face whose outline touches itself keeps its holes open
    bool keepHidden = false;      // objects the modeller hides are converted too
    bool lathe = true;            // lathe objects become the surfaces they sweep (convert/lathe.h)
    bool binaryVertices = true;   // objects with BVertex data are read (off: reading stops at the first)
    bool packTextures = true;     // another machine's texture paths looked up by their tails around the model
    bool operator==(const ModelSettings&) const = default;
};

// Choices that change only what is written from a converted model.
struct OutputSettings {
    bool animations = false;      // the JSON description beside the document becomes the animations
    bool material = true;         // the .material file beside the bundle
    bool keepMaterial = false;    // an existing .material stays as it is (the bundle alone is written)
    bool texturesPng = true;      // found textures written as PNG beside the .material, which names them
    std::string templatePath;     // the .material template; "" = the one beside the program for the blocks
    bool classicMaterial = false; // the .material's blocks of earlier releases (unlit), not lit as modelled
    bool operator==(const OutputSettings&) const = default;
};

// Whether a document with problems is written at all.
struct CheckSettings {
    bool keepPartial = false; // a document that ends inside a chunk converts as far as it was read
    bool strict = false;      // any warning fails the input; nothing of it is written
    bool operator==(const CheckSettings&) const = default;
};

struct ConversionSettings {
    ModelSettings model;
    OutputSettings output;
    CheckSettings checks;
    bool operator==(const ConversionSettings&) const = default;
};

// The scales the panels and the CLI offer, in the panels' order.
inline constexpr double kScales[] = {10.0, 1.0, 0.1};

// The classic conversion of earlier releases: every default that changed what is written since
// then turned off, so its files stay byte for byte what those releases wrote.
// Later choices that change what is written add their own line to both.
void setClassic(ModelSettings& model);
void setClassic(ConversionSettings& settings);

// What the converter and the bundle builder are told, from the settings: the one place the
// settings become their options.
convert::ConvertOptions convertOptionsOf(const ModelSettings& model);
gpb::BuildOptions buildOptionsOf(const OutputSettings& output);

// The template path the settings name: templatePath, or the default beside the program (the
// classic template with classicMaterial, else the lit one).
std::string templatePathOf(const OutputSettings& output);

} // namespace pipeline
