// The file types the programs open, one row each: the extension, the MIME type, the open dialog's
// filter and the reader. Every model reader fills an mqo::MqoDocument, the document model the
// converter reads; this table is the one place that picks a reader. The dialogs' filters and the
// usage texts are made from it; a test checks the .desktop, .thumbnailer, MIME and AppStream files
// in assets/ against it.
//
// Adding a format: its reader (path -> document) and one row in model_formats.cpp, its MIME type
// in those four files, and its filter caption's entries in po/ja.po and po/en.po.
#pragma once

#include <string>
#include <vector>

#include "mqo/mqo_file.h"

namespace pipeline {

using ModelReader = mqo::LoadResult (*)(const std::string& path, mqo::MqoDocument& document);

enum class FileRole {
    model,  // converted, previewed and drawn into thumbnails
    bundle, // a gameplay bundle: listed and viewed, not converted
};

struct FileFormat {
    const char* extension;     // lower case, without the dot
    const char* mimeType;      // as assets/varnholt-mime.xml declares it
    const char* filterCaption; // message id (po/*.po) of the open dialog's filter, "%s" = "*.mqo"
    FileRole role;
    ModelReader read; // a model's reader; nullptr for the bundle
};

// Every format a file is opened from, models first; the first one also reads files whose
// extension no format names (a Metasequoia document is recognised by its content).
const std::vector<FileFormat>& fileFormats();

// ".mqo, .mqoz": the extensions of the model formats, for usage texts.
std::string modelExtensionList();

// Reads the model at path with the reader of its format (by extension, in any case).
mqo::LoadResult readModelFile(const std::string& path, mqo::MqoDocument& document);

// A gameplay bundle (.gpb in any case): opened for its listing and view, not converted.
bool isBundlePath(const std::string& path);

} // namespace pipeline
