// The input formats a model is opened from. Every reader fills an mqo::MqoDocument, the document
// model the converter reads; the table in model_formats.cpp is the one place that picks a reader.
//
// Adding a format: its reader (path -> document) and one line in the table.
#pragma once

#include <string>
#include <vector>

#include "mqo/mqo_file.h"

namespace pipeline {

using ModelReader = mqo::LoadResult (*)(const std::string& path, mqo::MqoDocument& document);

struct ModelFormat {
    const char* name;                    // for dialogs and messages
    std::vector<const char*> extensions; // lower case, without the dot
    ModelReader read;
};

// Every format a model can be opened from; the first one also reads files whose extension no
// format names (a Metasequoia document is recognised by its content).
const std::vector<ModelFormat>& modelFormats();

// Reads the model at path with the reader of its format (by extension, in any case).
mqo::LoadResult readModelFile(const std::string& path, mqo::MqoDocument& document);

// A gameplay bundle (.gpb in any case): opened for its listing and view, not converted.
bool isBundlePath(const std::string& path);

} // namespace pipeline
